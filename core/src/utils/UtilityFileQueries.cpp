/*
 * Answers questions about a path from stat data or its first bytes, keeping no state between
 * calls. Links are followed, so a link is judged by its target and a dangling one counts as
 * absent.
 */
#include "utils/Utility.h"

#include "utils/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace Kelvra {
namespace Utility {

bool isFile(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool pathExists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Anything but a regular file also gives 0, so 0 alone does not prove that an empty file is there.
int64_t getFileSize(const std::string& path)
{
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (!fd.isValid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    return static_cast<int64_t>(st.st_size);
}

int64_t fileModificationTime(const std::string& path)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_mtime);
}

bool isPlainSQLiteFile(const std::string& path)
{
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.isValid())
        return false;
    // The first line, at most 6 bytes of it, must read "SQLITE" in any letter case.
    char head[6];
    std::size_t got = 0;
    // A read may deliver fewer bytes than asked, so it repeats until six are there or the file
    // ends.
    while (got < sizeof head) {
        const ssize_t n = ::read(fd.get(), head + got, sizeof head - got);
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    static const char expected[] = "SQLITE";
    if (got < sizeof head)
        return false;
    for (std::size_t i = 0; i < sizeof head; ++i) {
        char c = head[i];
        // Folds ASCII letters only, whatever the locale: "SQLite" becomes "SQLITE" and matches.
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != expected[i])
            return false;
    }
    return true;
}

} // namespace Utility
} // namespace Kelvra
