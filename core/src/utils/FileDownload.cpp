/*
 * Downloads one address with curl into a temporary file and renames it to the destination only
 * after a transfer that succeeded and brought bytes. A failed download therefore leaves an
 * existing destination as it was. The temporary file must be closed before it is measured and
 * moved, and its destructor cleans up on every early return. Results carry a text and a code,
 * either curl's own or one from DownloadCodes.
 */
#include "utils/FileDownload.h"

#include "utils/AppExiting.h"
#include "utils/CurlHandle.h"
#include "utils/NetworkConfig.h"
#include "utils/ProxySelection.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace Kelvra {
namespace {

constexpr const char* kEmptyFileText = "Empty file downloaded";

// Passes curl's counters to the request's callback. A non-zero answer normally makes curl abort
// the transfer; without a callback, 0 lets it run on.
int reportProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow)
{
    const auto* callback = static_cast<const DownloadProgressCallback*>(user);
    if (!callback || !*callback)
        return 0;
    return (*callback)(nullptr, static_cast<double>(dlTotal), static_cast<double>(dlNow), static_cast<double>(ulTotal),
                       static_cast<double>(ulNow));
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The temporary file beside the destination; removed unless it was moved into place.
class PartialFile {
public:
    explicit PartialFile(const std::string& destination)
    {
        // mkstemp overwrites the six X characters in place, so it needs a writable, terminated
        // copy. Staying in the destination's folder lets the later rename work within one file
        // system.
        std::vector<char> name(destination.begin(), destination.end());
        for (char c : std::string(".part-XXXXXX"))
            name.push_back(c);
        name.push_back('\0');
        const int fd = ::mkstemp(name.data());
        if (fd < 0) {
            error_ = errno;
            return;
        }
        // Set only once the file exists, so the destructor removes nothing else, yet still cleans
        // up when fdopen fails.
        path_ = name.data();
        file_.reset(::fdopen(fd, "wb"));
        if (!file_) {
            // The descriptor is still owned here when fdopen fails. errno is saved first because
            // close may change it.
            error_ = errno;
            ::close(fd);
        }
    }
    ~PartialFile()
    {
        file_.reset();
        if (!path_.empty())
            ::unlink(path_.c_str());
    }
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    std::FILE* file() const { return file_.get(); }
    int error() const { return error_; }

    // Flushes and closes; false when the bytes did not all reach the disk.
    bool close()
    {
        // Ownership is given up first because fclose ends the stream even when it fails; a second
        // fclose in the destructor would be invalid.
        std::FILE* f = file_.release();
        return f && std::fclose(f) == 0;
    }
    long long size() const
    {
        // Reads the size from disk, so bytes still buffered are missed before close(). A failed
        // stat counts as 0.
        struct stat st {};
        return ::stat(path_.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
    }
    bool moveTo(const std::string& destination)
    {
        if (::rename(path_.c_str(), destination.c_str()) != 0) {
            error_ = errno;
            return false;
        }
        // An empty path tells the destructor that there is nothing left to remove.
        path_.clear();
        return true;
    }

private:
    std::string path_;
    std::unique_ptr<std::FILE, FileCloser> file_;
    int error_ = 0;
};

} // namespace

DownloadResult downloadToFile(const DownloadRequest& request)
{
    DownloadResult result;
    // A disabled network looks to the caller like a host that could not be resolved.
    if (!NetworkConfig::getInstance().isEnabled())
        return {curl_easy_strerror(CURLE_COULDNT_RESOLVE_HOST), CURLE_COULDNT_RESOLVE_HOST};
    CurlEasyHandle easy = makeCurlEasyHandle();
    if (!easy)
        return {curl_easy_strerror(CURLE_FAILED_INIT), CURLE_FAILED_INIT};
    CURL* handle = easy.get();

    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    restrictProtocols(handle, request.httpsOnly);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    // Statuses from 400 up become curl errors, so a server's error page is not saved as the file.
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    // Gives up when the speed stays below 30 bytes per second for 60 seconds.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 30L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, request.showProgress ? 0L : 1L);
    curl_easy_setopt(handle, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &reportProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &request.progressCallback);

    try {
        applyProxySettings(handle, request.url, false);
    } catch (const std::exception& e) {
        return {e.what(), DownloadCodes::kProxyLookupFailed};
    }

    const std::string caPath = NetworkConfig::getInstance().getCaCertPath();
    if (!caPath.empty())
        curl_easy_setopt(handle, CURLOPT_CAINFO, caPath.c_str());

    PartialFile partial(request.path);
    if (!partial.file())
        return {std::strerror(partial.error()), DownloadCodes::kCannotWriteDestination};
    // No write function is set here, so curl's default one writes to this stream.
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, partial.file());

    if (isAppExiting())
        result = {"Exiting program", DownloadCodes::kExiting};

    CURLcode rc = curl_easy_perform(handle);
    // A full disk may show only when the last buffer is flushed. An error from the transfer itself
    // takes precedence.
    if (!partial.close() && rc == CURLE_OK)
        rc = CURLE_WRITE_ERROR;
    const long long size = partial.size();

    if (rc == CURLE_OK && size == 0)
        return {kEmptyFileText, DownloadCodes::kEmptyFile};
    // The code stays curl's even when the text speaks of an empty file: a 404 without saved bytes
    // gives that text with code 22.
    if (rc != CURLE_OK)
        return {size == 0 ? kEmptyFileText : curl_easy_strerror(rc), static_cast<std::int32_t>(rc)};
    if (result.code != 0)
        return result;
    if (!partial.moveTo(request.path))
        return {std::strerror(partial.error()), DownloadCodes::kCannotWriteDestination};
    return result;
}

} // namespace Kelvra
