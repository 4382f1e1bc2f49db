#pragma once

#include <cstdio>
#include <string>

namespace Kelvra {

// The local file of one download. The body is written under a temporary name beside the target
// and moved onto it only when the transfer worked and brought at least one byte, so the target
// never holds half a file or an error page.
class DownloadTarget {
public:
    // Deletes a file already at the local path, then opens the temporary file.
    explicit DownloadTarget(std::string localPath);
    ~DownloadTarget();
    DownloadTarget(const DownloadTarget&) = delete;
    DownloadTarget& operator=(const DownloadTarget&) = delete;

    bool isOpen() const { return file_ != nullptr; }
    std::FILE* file() const { return file_; }
    // Closes the file; with `keep` a non-empty file replaces the target. True when a non-empty
    // file lies at the local path afterwards.
    bool finish(bool keep);

private:
    std::string localPath_;
    std::string tempPath_;
    std::FILE* file_ = nullptr;
};

} // namespace Kelvra
