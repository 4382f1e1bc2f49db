/*
 * Deletes directory trees and directory contents below a given root while walking through open
 * descriptors instead of full paths. Both entry points first compare the paths as text and split
 * the part below the root into components, then walkTo opens those one at a time and refuses
 * links. From there removeEntryAt and removeEntriesIn call each other, emptying a directory before
 * removing it. An entry that has already vanished counts as removed, so a removal running at the
 * same time does not by itself cause a failure. The only thing carried between the steps is the
 * descriptor of the directory being worked in.
 */
#include "utils/TreeRemoval.h"

#include "utils/FileDescriptor.h"
#include "utils/Log.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace Kelvra {
namespace TreeRemoval {
namespace {

namespace fs = std::filesystem;

// O_NOFOLLOW and O_DIRECTORY make the open itself fail on a link or a non-directory, so an earlier
// check of the entry cannot go stale unnoticed.
constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Works on the text except for completing a relative path with the current directory; links are
// not resolved.
bool normalised(const std::string& text, fs::path& out)
{
    if (text.empty())
        return false;
    std::error_code ec;
    fs::path path = fs::absolute(fs::path(text), ec);
    if (ec)
        return false;
    path = path.lexically_normal();
    // A trailing slash leaves an empty file name: "/data/x/" becomes "/data/x", so both spellings
    // compare equal.
    if (!path.has_filename() && path.has_parent_path())
        path = path.parent_path();
    out = path;
    return true;
}

// The components that lead from `root` to `path`; false when `path` is not at or below it.
bool componentsBelow(const std::string& path, const std::string& root, std::string& base,
                     std::vector<std::string>& components)
{
    fs::path target;
    fs::path rootPath;
    // A root of "/" is refused, because everything would lie below it.
    if (!normalised(path, target) || !normalised(root, rootPath) || rootPath == rootPath.root_path())
        return false;
    base = rootPath.string();
    const fs::path& baseRef = rootPath;
    // With root "/data", "/data/a/b" gives "a/b", "/data" gives "." and "/other" gives "../other".
    const fs::path relative = target.lexically_relative(baseRef);
    if (relative.empty())
        return false;
    components.clear();
    for (const fs::path& part : relative) {
        const std::string name = part.string();
        if (name == "..")
            return false;
        // The "." of the root itself is skipped, leaving an empty list. removeTree rejects that
        // list and clearTree accepts it.
        if (!name.empty() && name != ".")
            components.push_back(name);
    }
    return true;
}

// Collects the names before anything is deleted, so removals cannot disturb a listing in progress.
// `ok` is false when the listing is incomplete, though the names read so far are still returned.
std::vector<std::string> entryNames(int directoryFd, bool& ok)
{
    std::vector<std::string> names;
    ok = false;
    // closedir closes the descriptor it was given, so the stream gets a duplicate and the caller's
    // stays open. Duplicates share one read position, hence the rewind below.
    const int listFd = ::dup(directoryFd);
    if (listFd < 0)
        return names;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return names;
    }
    ::rewinddir(dir);
    // readdir returns null both at the end and on an error, and errno alone tells them apart. It
    // is cleared again before the next call because the work in between may set it.
    errno = 0;
    while (dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
        errno = 0;
    }
    ok = errno == 0;
    ::closedir(dir);
    return names;
}

// Opens a directory entry without following a link, giving it owner permissions when needed
// so that its entries can be listed and removed.
FileDescriptor openForEmptying(int parentFd, const char* name)
{
    FileDescriptor fd(::openat(parentFd, name, kDirectoryFlags));
    if (!fd.isValid() && errno == EACCES) {
        // Not readable: fix the mode through a path descriptor of this very directory.
        FileDescriptor handle(::openat(parentFd, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!handle.isValid())
            return fd;
        struct stat st {};
        if (::fstat(handle.get(), &st) != 0)
            return fd;
        // fchmod does not accept an O_PATH descriptor. Going through /proc changes the directory
        // that was opened, even if its name now refers to something else.
        const std::string viaProc = "/proc/self/fd/" + std::to_string(handle.get());
        // The mask drops the file type bits: 040555 with owner permissions added is 040755, and
        // 0755 is passed on.
        if (::chmod(viaProc.c_str(), (st.st_mode | S_IRWXU) & 07777) != 0)
            return fd;
        fd.reset(::openat(parentFd, name, kDirectoryFlags));
    }
    if (!fd.isValid())
        return fd;
    struct stat st {};
    // Covers a directory that could be read but lacks write or search permission, such as mode
    // 0555. The result is not tested; a missing permission then shows when removing an entry
    // fails.
    if (::fstat(fd.get(), &st) == 0 && (st.st_mode & S_IRWXU) != S_IRWXU)
        ::fchmod(fd.get(), (st.st_mode | S_IRWXU) & 07777);
    return fd;
}

// Declared ahead because the two functions are mutually recursive.
bool removeEntryAt(int parentFd, const char* name);

// After an incomplete listing the names that were read are still removed, but the result is false.
bool removeEntriesIn(int directoryFd, bool stopAtFailure)
{
    bool listed = false;
    const std::vector<std::string> names = entryNames(directoryFd, listed);
    bool ok = listed;
    for (const std::string& name : names) {
        if (!removeEntryAt(directoryFd, name.c_str())) {
            ok = false;
            if (stopAtFailure)
                break;
        }
    }
    return ok;
}

bool removeEntryAt(int parentFd, const char* name)
{
    struct stat st {};
    if (::fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) {
        // Files, and symbolic links as links.
        if (::unlinkat(parentFd, name, 0) == 0 || errno == ENOENT)
            return true;
        KLOG(LogDebug, "Utility") << "cannot remove" << name << std::strerror(errno);
        return false;
    }
    FileDescriptor fd = openForEmptying(parentFd, name);
    if (!fd.isValid()) {
        KLOG(LogDebug, "Utility") << "cannot open directory" << name << std::strerror(errno);
        return false;
    }
    // AT_REMOVEDIR needs an empty directory, so the contents go first. `fd` stays open during the
    // recursion, which costs one descriptor per level of nesting.
    if (!removeEntriesIn(fd.get(), true))
        return false;
    fd.reset();
    if (::unlinkat(parentFd, name, AT_REMOVEDIR) == 0)
        return true;
    KLOG(LogDebug, "Utility") << "cannot remove directory" << name << std::strerror(errno);
    return false;
}

// Callers treat Missing as success, since nothing is there to delete, and Refused as failure.
enum class Walk { Found, Missing, Refused };

// Opens the directory reached from `root` through `components` (links refused), all of them
// when `throughLast`, else all but the last one.
Walk walkTo(const std::string& root, const std::vector<std::string>& components, bool throughLast, FileDescriptor& out)
{
    // The root is opened without O_NOFOLLOW, so it may itself be a link; the ban on links starts
    // with the first component below it.
    FileDescriptor current(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!current.isValid())
        return errno == ENOENT || errno == ENOTDIR ? Walk::Missing : Walk::Refused;
    // Without `throughLast` the list must not be empty, or the subtraction would wrap. removeTree
    // checks this before calling.
    const std::size_t count = throughLast ? components.size() : components.size() - 1;
    for (std::size_t i = 0; i < count; ++i) {
        struct stat st {};
        // The status call separates a missing entry, a link and a plain file, which a failed open
        // would blur. A link put in place after it still makes the openat below fail.
        if (::fstatat(current.get(), components[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT ? Walk::Missing : Walk::Refused;
        if (S_ISLNK(st.st_mode))
            return Walk::Refused;
        if (!S_ISDIR(st.st_mode))
            return Walk::Missing;
        FileDescriptor next(::openat(current.get(), components[i].c_str(), kDirectoryFlags));
        if (!next.isValid())
            return Walk::Refused;
        current = std::move(next);
    }
    out = std::move(current);
    return Walk::Found;
}

} // namespace

bool removeTree(const std::string& path, const std::string& root)
{
    std::string base;
    std::vector<std::string> components;
    // An empty list means the root itself, which may be cleared but not removed.
    if (!componentsBelow(path, root, base, components) || components.empty()) {
        KLOG(LogWarning, "Utility") << "refusing to delete outside the data root:" << path;
        return false;
    }
    FileDescriptor parent;
    switch (walkTo(base, components, false, parent)) {
    case Walk::Missing:
        return true;
    case Walk::Refused:
        KLOG(LogWarning, "Utility") << "refusing to delete through a link or unreadable folder:" << path;
        return false;
    case Walk::Found:
        break;
    }
    // Points into `components`, which must stay unchanged until the removal is done.
    const char* name = components.back().c_str();
    struct stat st {};
    if (::fstatat(parent.get(), name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    // removeEntryAt would unlink the link and report success, so a link as the target has to be
    // caught here.
    if (S_ISLNK(st.st_mode)) {
        KLOG(LogWarning, "Utility") << "refusing to delete a symbolic link as a folder:" << path;
        return false;
    }
    // A plain file at this path is left in place: no directory tree exists there.
    if (!S_ISDIR(st.st_mode))
        return true;
    return removeEntryAt(parent.get(), name);
}

bool clearTree(const std::string& directory, const std::string& root)
{
    std::string base;
    std::vector<std::string> components;
    if (!componentsBelow(directory, root, base, components)) {
        KLOG(LogWarning, "Utility") << "refusing to clear outside the data root:" << directory;
        return false;
    }
    FileDescriptor target;
    switch (walkTo(base, components, true, target)) {
    case Walk::Missing:
        return true;
    case Walk::Refused:
        KLOG(LogWarning, "Utility") << "refusing to clear through a link or unreadable folder:" << directory;
        return false;
    case Walk::Found:
        break;
    }
    // `false` applies to the direct entries only. Inside a subdirectory removeEntryAt still stops
    // at the first failure, and then the next direct entry is tried.
    return removeEntriesIn(target.get(), false);
}

} // namespace TreeRemoval
} // namespace Kelvra
