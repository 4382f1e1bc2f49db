/*
 * Replaces files through a temporary sibling: the constructor creates it, write appends to it and
 * commit flushes, closes and renames it. A failed write or flush sets failed_, after which write
 * and commit refuse, so a half-written file cannot reach the target. The destructor removes
 * whatever was not committed.
 */
#include "utils/AtomicFileWriter.h"

#include "utils/Log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace Kelvra {
namespace {

std::string directoryOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

void syncDirectory(const std::string& directory)
{
    FileDescriptor dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.isValid())
        ::fsync(dir.get());
}

} // namespace

AtomicFileWriter::AtomicFileWriter(std::string target) : target_(std::move(target))
{
    // An empty path or one ending in a slash names no file; the writer stays closed, and write and
    // commit return false.
    if (target_.empty() || target_.back() == '/')
        return;
    // The same directory keeps both names on one file system, which rename needs to be atomic.
    std::string pattern = directoryOf(target_) + "/.kelvra-tmp-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0) {
        KLOG(LogDebug, "Utility") << "cannot create a temporary file for" << target_ << std::strerror(errno);
        return;
    }
    fd_.reset(fd);
    tempPath_ = buffer.data();
    struct stat existing {};
    if (::stat(target_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        ::fchmod(fd, existing.st_mode & 07777);
}

AtomicFileWriter::~AtomicFileWriter()
{
    if (!committed_ && !tempPath_.empty()) {
        fd_.reset();
        ::unlink(tempPath_.c_str());
    }
}

bool AtomicFileWriter::write(const void* data, std::size_t size)
{
    if (!fd_.isValid() || failed_)
        return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    // The system call may take fewer bytes than offered, so the loop goes on from where it
    // stopped.
    while (size > 0) {
        const ssize_t written = ::write(fd_.get(), bytes, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            KLOG(LogDebug, "Utility") << "write failed for" << target_ << std::strerror(errno);
            failed_ = true;
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool AtomicFileWriter::commit()
{
    if (!fd_.isValid() || failed_ || committed_)
        return false;
    // The data must be on disk before the rename, or a crash could leave the target's name on
    // incomplete content. A close error also counts as a failed write.
    if (::fsync(fd_.get()) != 0 || ::close(fd_.release()) != 0) {
        KLOG(LogDebug, "Utility") << "flush failed for" << target_ << std::strerror(errno);
        failed_ = true;
        return false;
    }
    if (::rename(tempPath_.c_str(), target_.c_str()) != 0) {
        KLOG(LogDebug, "Utility") << "cannot replace" << target_ << std::strerror(errno);
        failed_ = true;
        return false;
    }
    // From here the temporary name no longer exists, so the destructor must not unlink it.
    committed_ = true;
    // Makes the rename itself durable; an error here is ignored because the new content is already
    // in place.
    syncDirectory(directoryOf(target_));
    return true;
}

} // namespace Kelvra
