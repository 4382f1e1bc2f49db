/*
 * Reads a file into memory under a size cap, tested first against the reported size and then again
 * as bytes arrive.
 */
#include "utils/InputFile.h"

#include "utils/FileDescriptor.h"
#include "utils/ImportFailure.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ImportHelper {

namespace {

ImportFailure tooLarge()
{
    // Shifting by 20 turns bytes into MiB: 256 * 1024 * 1024 becomes 256.
    return ImportFailure::text("The file is too large to import (more than " + std::to_string(kMaxInputBytes >> 20) +
                               " MiB)");
}

} // namespace

std::string readWholeFile(const std::string& path)
{
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0)
        throw ImportFailure::pathError("open", path, errno);

    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        throw ImportFailure::pathError("stat", path, errno);
    // A directory can be opened read-only, so it is refused here with the error that read would
    // give.
    if (S_ISDIR(info.st_mode))
        throw ImportFailure::pathError("read", path, EISDIR);
    if (static_cast<uint64_t>(info.st_size) > kMaxInputBytes)
        throw tooLarge();

    std::string content;
    // Only a saving on reallocations; the string still grows if more arrives than was reported.
    content.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    while (true) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            // A signal interrupted the call before any data was transferred, so repeating it loses
            // nothing.
            if (errno == EINTR)
                continue;
            throw ImportFailure::pathError("read", path, errno);
        }
        if (got == 0)
            break;
        // A pipe or a file growing while it is read has no trustworthy size.
        if (content.size() + static_cast<size_t>(got) > kMaxInputBytes)
            throw tooLarge();
        content.append(buffer, static_cast<size_t>(got));
    }
    return content;
}

} // namespace ImportHelper
