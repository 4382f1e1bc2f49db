#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace Kelvra {

// The transfer library's progress callback: (user data, total to download, downloaded so far,
// total to upload, uploaded so far) in bytes; non-zero aborts. The user data is always null.
using DownloadProgressCallback = std::function<int(void*, double, double, double, double)>;

struct DownloadRequest {
    std::string url;
    std::string path;
    bool showProgress = false;
    DownloadProgressCallback progressCallback;
    // Refuses plain http, for the address and for every redirect.
    bool httpsOnly = false;
};

// Code 0 with an empty message is success; callers test the code only.
struct DownloadResult {
    std::string message;
    std::int32_t code = 0;
};

namespace DownloadCodes {
constexpr std::int32_t kProxyLookupFailed = -1;
constexpr std::int32_t kCannotWriteDestination = -2;
constexpr std::int32_t kExiting = -3;
constexpr std::int32_t kEmptyFile = -4;
} // namespace DownloadCodes

// Fetches one address into the file at `path`. The bytes go to a temporary file beside it that
// replaces `path` only when the whole download succeeded; on any failure the file that was
// there stays as it was. An HTTP error status is a failure, and the body is never held in memory.
DownloadResult downloadToFile(const DownloadRequest& request);

} // namespace Kelvra
