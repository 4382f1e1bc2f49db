/*
 * Gives a download a temporary file in the target's own directory, so the closing rename stays on
 * one file system and swaps the file in as one step. The constructor can end without an open file,
 * which the caller must check with isOpen(). finish() then settles the outcome, and the destructor
 * drops what was not kept.
 */
#include "sync/adapter/DownloadTarget.h"

#include "utils/Utility.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace Kelvra {

namespace {

std::string directoryOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

long long sizeOf(const std::string& path)
{
    struct stat info {};
    // -1 marks a missing path or one that is no regular file; an empty file gives 0.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? static_cast<long long>(info.st_size) : -1;
}

} // namespace

DownloadTarget::DownloadTarget(std::string localPath) : localPath_(std::move(localPath))
{
    if (Utility::isFile(localPath_))
        Utility::deleteFileAtPath(localPath_);
    if (localPath_.empty() || localPath_.back() == '/' || Utility::pathExists(localPath_))
        return;
    std::string pattern = directoryOf(localPath_) + "/.kelvra-download-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return;
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
        ::close(fd);
        ::unlink(name.data());
        return;
    }
    tempPath_ = name.data();
}

DownloadTarget::~DownloadTarget() { finish(false); }

bool DownloadTarget::finish(bool keep)
{
    bool written = true;
    if (file_) {
        // Flushed to disk before the rename, so the target's name does not come to stand for
        // unwritten data.
        written = std::fflush(file_) == 0 && ::fsync(::fileno(file_)) == 0;
        written = std::fclose(file_) == 0 && written;
        file_ = nullptr;
    }
    if (!tempPath_.empty()) {
        if (!(keep && written && sizeOf(tempPath_) > 0 && std::rename(tempPath_.c_str(), localPath_.c_str()) == 0))
            ::unlink(tempPath_.c_str());
        // Makes a second finish(), as from the destructor, leave the files alone.
        tempPath_.clear();
    }
    return sizeOf(localPath_) > 0;
}

} // namespace Kelvra
