/*
 * Wraps the POSIX calls for creating folder chains, reading a file of limited size and replacing a
 * file in one step, and reports failure as false or an empty optional. A replacement is written to
 * a randomly named sibling and flushed before it is renamed, so an error up to then leaves the
 * target untouched. Reading judges the opened descriptor and not the path, so the status handed
 * back belongs to the bytes that were read.
 */
#include "Files.h"

#include "utils/FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kelvra::Bridge {
namespace {

bool isFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// write may take fewer bytes than asked, so the loop goes on with the rest.
bool writeAll(int fd, const unsigned char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Eight random bytes become 16 hex digits, 0x3f giving "3f"; an empty name means that no random
// bytes were to be had.
std::string temporaryName(const std::string& path)
{
    unsigned char random[8] = {};
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
        return {};
    static const char digits[] = "0123456789abcdef";
    std::string name = path + ".tmp-";
    for (unsigned char b : random) {
        name += digits[b >> 4];
        name += digits[b & 15];
    }
    return name;
}

} // namespace

bool makeFolders(const std::string& path, mode_t mode)
{
    if (path.empty())
        return false;
    // For "/a/b" this makes "/a" at position 2 and "/a/b" at position 4; starting at 1 skips the
    // root slash.
    for (std::size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/')
            continue;
        const std::string part = path.substr(0, pos);
        if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST)
            return false;
    }
    // EEXIST also comes back for a plain file of that name, hence the last look.
    return isFolder(path);
}

std::optional<std::string> readSmallFile(const std::string& path, std::size_t maxBytes, struct stat* info)
{
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!fd.isValid())
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) > maxBytes)
        return std::nullopt;
    if (info)
        *info = st;
    std::string content;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            break;
        content.append(chunk, static_cast<std::size_t>(n));
        // Checked again because the file may have grown since fstat.
        if (content.size() > maxBytes)
            return std::nullopt;
    }
    return content;
}

bool replaceFile(const std::string& path, const void* data, std::size_t size, mode_t mode)
{
    const std::string temporary = temporaryName(path);
    if (temporary.empty())
        return false;
    // O_EXCL makes the open fail if the name exists, even as a symbolic link.
    FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
    if (!fd.isValid())
        return false;
    // The umask can cut the mode given to open, so fchmod sets it exactly. The flush comes before
    // the rename, lest a crash leave the final name on incomplete data.
    const bool written = ::fchmod(fd.get(), mode) == 0 &&
                         writeAll(fd.get(), static_cast<const unsigned char*>(data), size) && ::fsync(fd.get()) == 0;
    fd.reset();
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    // Flushing the folder makes the rename itself durable. Its outcome is not reported, as the new
    // file is already in place.
    FileDescriptor folder(::open(parentFolder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.isValid())
        ::fsync(folder.get());
    return true;
}

bool replaceFile(const std::string& path, const std::string& content, mode_t mode)
{
    return replaceFile(path, content.data(), content.size(), mode);
}

// "/a/b" gives "/a", "/a" gives "/" and "a" gives ".".
std::string parentFolder(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

} // namespace Kelvra::Bridge
