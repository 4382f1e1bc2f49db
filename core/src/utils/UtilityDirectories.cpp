/*
 * Creates, lists, copies and deletes directories. A copy first makes sure the target lies outside
 * the source, then recurses, creating each directory before the entries that go into it. Recursive
 * deletion is handed to TreeRemoval with a root, which comes from a mutex-guarded setting shared
 * by the whole process when the caller passes none. Failures are reported as false.
 */
#include "utils/Utility.h"

#include "utils/Log.h"
#include "utils/TreeRemoval.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace Kelvra {
namespace Utility {
namespace {

namespace fs = std::filesystem;

struct RootSetting {
    std::mutex mutex;
    std::string root;
};

RootSetting& rootSetting()
{
    static RootSetting setting;
    return setting;
}

std::string withSlash(const std::string& directory)
{
    return !directory.empty() && directory.back() == '/' ? directory : directory + "/";
}

// Whether `inner` is `outer` or lies below it, judged on the normalised texts.
bool isSameOrBelow(const std::string& inner, const std::string& outer)
{
    std::error_code ec;
    fs::path a = fs::absolute(inner, ec).lexically_normal();
    if (ec)
        return false;
    fs::path b = fs::absolute(outer, ec).lexically_normal();
    if (ec)
        return false;
    // A trailing slash leaves an empty last component. With it, "/d/src/" against "/d/src" would
    // give an empty relative path and count as unrelated, so it is dropped.
    if (!a.has_filename())
        a = a.parent_path();
    if (!b.has_filename())
        b = b.parent_path();
    // With outer "/d/src", inner "/d/src" gives ".", "/d/src/x" gives "x" and "/d/src2" gives
    // "../src2". A plain prefix test would wrongly take the last one as inside.
    const fs::path relative = a.lexically_relative(b);
    return !relative.empty() && *relative.begin() != "..";
}

// Collects the whole listing first, so callers can delete or create entries without disturbing a
// running iteration. A directory that does not exist gives true with no entries.
bool listEntries(const std::string& directory, std::vector<fs::path>& entries, bool& missing)
{
    entries.clear();
    std::error_code ec;
    missing = !fs::exists(fs::path(directory), ec);
    if (missing)
        return true;
    fs::directory_iterator it(fs::path(directory), ec);
    if (ec)
        return false;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            return false;
        entries.push_back(fs::absolute(it->path(), ec));
    }
    // A failed increment turns the iterator into the end value and the loop simply stops, so this
    // check tells a cut listing from a complete one.
    return !ec;
}

// The destination must end with "/", because names are appended to it directly; copyDirectory and
// the recursive call both ensure this.
bool copyTree(const std::string& source, const std::string& destination, bool skipSubDirectories)
{
    if (!createDirAtPath(destination, false))
        return false;
    KLOG(LogDebug, "Utility") << "Source Path: " << source << "\tDestination Path:" << destination;
    std::vector<fs::path> entries;
    bool missing = false;
    if (!listEntries(source, entries, missing)) {
        KLOG(LogDebug, "Utility") << "cannot list" << source;
        return false;
    }
    for (const fs::path& entry : entries) {
        const std::string childPath = entry.string();
        const std::string name = entry.filename().string();
        KLOG(LogDebug, "Utility") << "Child: " << childPath;
        std::error_code ec;
        // Examines the entry itself, so a link to a directory is not a directory here and reaches
        // the branch that skips it.
        const fs::file_status own = fs::symlink_status(entry, ec);
        if (fs::is_directory(own)) {
            if (skipSubDirectories)
                continue;
            const std::string target = destination + name;
            KLOG(LogDebug, "Utility") << "it is directory; creating directory at path" << target;
            if (!createDirAtPath(target + "/", false) || !copyTree(childPath, target + "/", false))
                return false;
        } else if (fs::is_symlink(own) && fs::is_directory(fs::status(entry, ec))) {
            // Following it could copy the same tree again and again.
            KLOG(LogDebug, "Utility") << "skipping linked directory" << childPath;
        } else if (fs::is_regular_file(fs::status(entry, ec))) {
            const std::string target = destination + name;
            KLOG(LogDebug, "Utility") << "it is file; copying file at path" << target;
            if (!copyFile(childPath, target, false))
                return false;
        }
    }
    // Other entries, such as sockets or dangling links, are passed over without failing the copy.
    return true;
}

} // namespace

bool createDirAtPath(const std::string& path, bool hidden)
{
    (void)hidden; // a leading dot in the name is what hides a directory here
    if (pathExists(path))
        return true;
    if (path.empty())
        return false;
    // Owner only: the data folders hold the vaults and their metadata.
    if (::mkdir(path.c_str(), 0700) == 0)
        return true;
    KLOG(LogDebug, "Utility") << "cannot create directory" << path << std::strerror(errno);
    return false;
}

// The two texts are joined as they are, so the directory needs its trailing slash: "a.db" and
// "/d/" give "/d/a.db".
std::string pathInCreatedDir(const std::string& name, const std::string& directory)
{
    createDirAtPath(directory, false);
    return directory + name;
}

std::string appendPathComponent(const std::string& directory, const std::string& name)
{
    return withSlash(directory) + name + "/";
}

void setDeletionRoot(const std::string& root)
{
    RootSetting& setting = rootSetting();
    std::lock_guard<std::mutex> lock(setting.mutex);
    setting.root = root;
}

std::string deletionRoot()
{
    RootSetting& setting = rootSetting();
    std::lock_guard<std::mutex> lock(setting.mutex);
    return setting.root;
}

bool deleteDirAtPath(const std::string& path) { return deleteDirAtPath(path, deletionRoot()); }

bool deleteDirAtPath(const std::string& path, const std::string& root)
{
    // The limit counts bytes, slashes included: "/tmp/a/b/c" has 10 and is refused, "/tmp/a/b/cd"
    // has 11 and goes on.
    if (path.size() <= 10) {
        KLOG(LogDebug, "Warning:::")
            << std::string(56, '!') +
                   "\n"
                   "Attention you are trying to delete a directory whose length is less than 10 characters.\n" +
                   std::string(49, '!')
            << path;
        return false;
    }
    const bool success = TreeRemoval::removeTree(path, root);
    KLOG(LogDebug, "Utility") << "Kelvra::Utility::deleteDirAtPath"
                              << "success:" << success << path;
    return success;
}

bool clearDirectory(const std::string& directory) { return clearDirectory(directory, deletionRoot()); }

bool clearDirectory(const std::string& directory, const std::string& root)
{
    return TreeRemoval::clearTree(directory, root);
}

bool deleteFilesWithExtension(const std::string& suffix, const std::string& directory)
{
    if (suffix.empty() || directory.empty() || directory.back() != '/' || !pathExists(directory))
        return false;
    std::vector<fs::path> entries;
    bool missing = false;
    if (!listEntries(directory, entries, missing))
        return false;
    // Keeps an earlier failure while the loop goes on: the deletion stands left of the &&, so it
    // still runs once ok is false.
    bool ok = true;
    for (const fs::path& entry : entries) {
        std::error_code ec;
        if (fs::is_regular_file(fs::status(entry, ec)) && endsWith(entry.filename().string(), suffix))
            ok = deleteFileAtPath(entry.string()) && ok;
    }
    return ok;
}

bool copyDirectory(const std::string& source, const std::string& destination, bool skipSubDirectories)
{
    const std::string target = withSlash(destination);
    // copyTree creates the destination before listing the source, so a target inside the source
    // would turn up in that listing and be copied into itself without end.
    if (isSameOrBelow(target, source)) {
        KLOG(LogDebug, "Utility") << "refusing to copy" << source << "into itself:" << target;
        return false;
    }
    return copyTree(source, target, skipSubDirectories);
}

} // namespace Utility
} // namespace Kelvra
