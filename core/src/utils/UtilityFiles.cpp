/*
 * Writes, copies and deletes files by path and finds unused names for new ones. Contents go
 * through an AtomicFileWriter, and success is reported only once its commit() has returned true.
 * Deleting and the name search rest on isRegularFile(), which follows symbolic links, so a
 * directory or a dangling link counts as no file.
 */
#include "utils/Utility.h"

#include "utils/AtomicFileWriter.h"
#include "utils/FileDescriptor.h"
#include "utils/Log.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

namespace Kelvra {
namespace {

bool isRegularFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool sameFile(const std::string& a, const std::string& b)
{
    struct stat sa {};
    struct stat sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

} // namespace

// A length of zero or less, or null data, skips the write and goes straight to commit().
bool writeDataToFilePath(const std::string& path, const void* data, int64_t length)
{
    AtomicFileWriter writer(path);
    if (!writer.isOpen())
        return false;
    if (length > 0 && data && !writer.write(data, static_cast<std::size_t>(length)))
        return false;
    return writer.commit();
}

namespace Utility {

bool copyFile(const std::string& source, const std::string& destination, bool removeSource)
{
    KLOG(LogDebug, "Utility") << "Kelvra::Utility::copyFile" << source << "Destpath:" << destination;
    FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in.isValid())
        return false;
    // One file can be reached by two names, so device and inode are compared, not the paths. This
    // is done before the commit, while the destination is still as the caller left it.
    const bool sameAsDestination = sameFile(source, destination);
    AtomicFileWriter out(destination);
    if (!out.isOpen())
        return false;
    std::vector<unsigned char> buffer(64 * 1024);
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            KLOG(LogDebug, "Utility") << "cannot read" << source; // a directory lands here too
            return false;
        }
        if (!out.write(buffer.data(), static_cast<std::size_t>(n)))
            return false;
    }
    if (!out.commit())
        return false;
    // With both names leading to one file, the unlink could remove the copy just written.
    if (removeSource && !sameAsDestination)
        ::unlink(source.c_str());
    return true;
}

bool deleteFileAtPath(const std::string& path)
{
    if (isRegularFile(path))
        ::unlink(path.c_str()); // a symbolic link goes, its target stays
    // Success means that no regular file is left, so a path that was missing or names a directory
    // also gives true.
    const bool success = !isRegularFile(path);
    KLOG(LogDebug, "Utility") << "Kelvra::Utility::deleteFileAtPath"
                              << "success:" << success << path;
    return success;
}

std::string createDuplicatePathIfFileAlreadyExists(const std::string& path)
{
    if (!isRegularFile(path))
        return path;
    std::string candidate = path;
    // Each round extends the previous candidate: a.txt becomes a(1).txt and, if that is taken too,
    // a(1)(2).txt.
    for (int n = 1;; ++n) {
        const std::size_t slash = candidate.rfind('/');
        const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
        // The first dot of the name counts, so x.tar.gz becomes x(1).tar.gz; starting behind the
        // last slash keeps dots in directory names out of it.
        const std::size_t dot = candidate.find('.', nameStart);
        const std::string number = "(" + std::to_string(n) + ")";
        if (dot == std::string::npos)
            candidate += number;
        else
            candidate.replace(dot, 1, number + ".");
        KLOG(LogDebug, "VaultProcessor") << "Kelvra::Utility::createDuplicatePathIfFileAlreadyExists" << candidate;
        if (!isRegularFile(candidate))
            return candidate;
    }
}

} // namespace Utility
} // namespace Kelvra
