/*
 * Collects the files kept for one item into a JSON array by walking the item's folder depth first,
 * with an explicit stack instead of recursion. Below the export folder, each folder and file is
 * opened relative to the descriptor of its parent, so the walk does not resolve long paths again.
 * What cannot be opened or read is passed over, while exceeding the size, count or budget limit
 * throws. The budget is the caller's object, so one budget can span many items.
 */
#include "onepasswordpif/AttachmentFolder.h"

#include "utils/FileDescriptor.h"
#include "utils/ImportFailure.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

namespace ImportHelper {

namespace {

// Deeper trees are no attachment folders; the bound also bounds the open
// folders held at once.
constexpr size_t kMaxDepth = 16;
constexpr size_t kMaxFiles = 10000;

struct DirectoryClose {
    void operator()(DIR* directory) const { closedir(directory); }
};

int openFolderAt(int parent, const char* name)
{
    return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The names in a folder, in byte order; the descriptor stays with the caller.
std::vector<std::string> namesIn(int folder)
{
    std::vector<std::string> names;
    // The directory stream takes over the descriptor it is given and closes it, so it gets a
    // duplicate. Both share one read position, so listing the same folder descriptor a second time
    // would start where this pass stopped.
    FileDescriptor copy(::dup(folder));
    if (!copy.valid())
        return names;
    std::unique_ptr<DIR, DirectoryClose> directory(::fdopendir(copy.get()));
    if (!directory)
        return names;
    copy.release(); // now owned by the directory stream
    while (const dirent* entry = ::readdir(directory.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    // readdir promises no order; sorting gives the same list for the same files on every run.
    std::sort(names.begin(), names.end());
    return names;
}

// The whole content of a regular file, or nothing when it cannot be read.
std::optional<std::string> readFileAt(int folder, const std::string& name)
{
    // O_NONBLOCK keeps the open from waiting on a named pipe that has no writer; the S_ISREG test
    // below then turns the pipe away.
    FileDescriptor file(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!file.valid())
        return std::nullopt;
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    if (static_cast<uint64_t>(info.st_size) > kMaxAttachmentBytes)
        throw ImportFailure::text("The attachment " + name + " is larger than " +
                                  std::to_string(kMaxAttachmentBytes >> 20) + " MiB");
    std::string content;
    content.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    while (true) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (got == 0)
            return content;
        // The file may grow after fstat, so the limit is checked again before each append. A file
        // of exactly the limit still passes.
        if (content.size() + static_cast<size_t>(got) > kMaxAttachmentBytes)
            throw ImportFailure::text("The attachment " + name + " is larger than " +
                                      std::to_string(kMaxAttachmentBytes >> 20) + " MiB");
        content.append(buffer, static_cast<size_t>(got));
    }
}

// One open folder of the walk. next is the index of the first name not yet handled, so the walk
// resumes there after a subfolder is popped.
struct Level {
    FileDescriptor folder;
    std::vector<std::string> names;
    size_t next = 0;
};

} // namespace

// The empty text needs its own test because all_of is true for an empty range. With '/' and '.'
// both refused, names such as ".." or "a/b" cannot lead out of the attachments folder.
bool isAttachmentFolderName(const std::string& uuid)
{
    if (uuid.empty() || uuid.size() > 64)
        return false;
    return std::all_of(uuid.begin(), uuid.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    });
}

nlohmann::json attachmentsOfItem(const std::string& exportFolder, const std::string& uuid, AttachmentBudget& budget)
{
    nlohmann::json list = nlohmann::json::array();
    if (!isAttachmentFolderName(uuid))
        return list;
    // The export's own folder is the one the user chose; below it nothing is followed.
    FileDescriptor base(::open(exportFolder.empty() ? "." : exportFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!base.valid())
        return list;
    FileDescriptor attachments(openFolderAt(base.get(), "attachments"));
    if (!attachments.valid())
        return list;
    FileDescriptor item(openFolderAt(attachments.get(), uuid.c_str()));
    if (!item.valid())
        return list;

    std::vector<Level> stack;
    std::vector<std::string> firstNames = namesIn(item.get());
    stack.push_back({std::move(item), std::move(firstNames), 0});
    size_t files = 0;
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next >= level.names.size()) {
            stack.pop_back();
            continue;
        }
        // The name is copied and next advanced before any push, because push_back may move the
        // stack's elements and leave level dangling.
        const std::string name = level.names[level.next++];
        struct stat info {};
        if (::fstatat(level.folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            // The item's own folder is the first level, so folders up to 15 steps below it are
            // read and deeper ones are passed over without an error.
            if (stack.size() >= kMaxDepth)
                continue;
            FileDescriptor sub(openFolderAt(level.folder.get(), name.c_str()));
            if (!sub.valid())
                continue;
            std::vector<std::string> names = namesIn(sub.get());
            stack.push_back({std::move(sub), std::move(names), 0});
            continue;
        }
        if (!S_ISREG(info.st_mode) || name.front() == '.')
            continue;
        // Counted before reading, so an unreadable file counts too: 10000 files pass and the next
        // one throws.
        if (++files > kMaxFiles)
            throw ImportFailure::text("The attachments folder of " + uuid + " holds more than " +
                                      std::to_string(kMaxFiles) + " files");
        const std::optional<std::string> content = readFileAt(level.folder.get(), name);
        if (!content)
            continue;
        budget.charge(content->size());
        // Only the bare file name is recorded, so files of the same name in two subfolders give
        // two records with that name.
        list.push_back(attachmentRecord(name, *content));
    }
    return list;
}

} // namespace ImportHelper
