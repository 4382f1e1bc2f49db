/*
 * Wraps libzip for building and unpacking archives. Both public extraction methods run through
 * extract(), which checks an entry's name, has makeDirectories() prepare its directory and lets
 * writeEntry() stream the data to disk. Failures to open or add are thrown, while closing and
 * extraction report theirs as false. After close() the handle is gone: addFile() then throws, and
 * hasEntry() and extraction return false.
 */
#include "utils/ZipArchive.h"

#include "utils/Log.h"

#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <stdexcept>
#include <string_view>

namespace Kelvra {

namespace {

constexpr const char* kTag = "ZipArchive";
constexpr std::size_t kPieceSize = 512;

// Closes an entry on the early returns of writeEntry(); the result is dropped here because the
// extraction has failed by then.
struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using EntryPtr = std::unique_ptr<zip_file_t, EntryCloser>;

// Owns the descriptor of one extracted file. The destructor closes it on failure paths, while
// close() lets the successful path see the result.
class OutputFile {
public:
    // Never follows a symbolic link at the output path, so extraction cannot write through one.
    explicit OutputFile(const std::string& path)
        : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644))
    {
    }
    ~OutputFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // The system may take fewer bytes than offered, so the loop goes on with the rest and retries
    // after a signal.
    bool write(const char* data, std::size_t size)
    {
        while (size > 0) {
            const ssize_t n = ::write(fd_, data, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }
    bool close()
    {
        const int fd = fd_;
        // Cleared before closing, so that the destructor cannot close the same number again, which
        // might belong to another file by then.
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

std::string zipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // The text belongs to the error object, so it is copied before zip_error_fini() releases it.
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// Absolute names and names with a ".." component would leave the destination.
// Both separators count: archives made elsewhere use "\" as well.
bool isUnsafeEntryName(std::string_view name)
{
    if (!name.empty() && (name.front() == '/' || name.front() == '\\'))
        return true;
    // Whole components are compared: a/../b is refused at its second component, while a..b passes.
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = name.find_first_of("/\\", start);
        if (name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start) == "..")
            return true;
        if (end == std::string_view::npos)
            return false;
        start = end + 1;
    }
}

// A directory that is already there counts as made only when it is a real
// directory: a symbolic link in its place could lead outside the destination.
bool makeDirectory(const std::string& dir)
{
    if (::mkdir(dir.c_str(), 0755) == 0)
        return true;
    if (errno != EEXIST)
        return false;
    std::string path = dir;
    // With a trailing slash lstat() would follow a symbolic link, and the link would pass as the
    // directory it points to.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates the levels below the destination from the outside in. For out/ and out/a/b/ the relative
// part is a/b/, so out/a/ and then out/a/b/ are made. dirPart must begin with destination, and
// directories already in known are not checked again.
bool makeDirectories(const std::string& destination, const std::string& dirPart, std::set<std::string>& known)
{
    if (known.count(dirPart))
        return true;
    const std::string relative = dirPart.substr(destination.size());
    for (std::size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', slash + 1)) {
        std::string dir = destination + relative.substr(0, slash + 1);
        if (known.count(dir))
            continue;
        if (!makeDirectory(dir)) {
            KLOG(LogWarning, kTag) << "Could not create directory" << dir;
            return false;
        }
        known.insert(std::move(dir));
    }
    return true;
}

// Succeeds only if exactly size bytes came out, the checksum matched and both the file and the
// entry closed without error. On failure the partly written file stays.
bool writeEntry(zip_t* archive, zip_uint64_t index, zip_uint64_t size, const std::string& outputPath)
{
    EntryPtr entry(zip_fopen_index(archive, index, 0));
    if (!entry)
        return false;
    OutputFile out(outputPath);
    if (!out.isOpen())
        return false;
    char piece[kPieceSize];
    zip_uint64_t written = 0;
    while (written < size) {
        // Never asks for more than the recorded size, so a longer entry cannot write beyond it;
        // its surplus makes the read after the loop return more than 0, which fails.
        const zip_uint64_t want = std::min<zip_uint64_t>(kPieceSize, size - written);
        const zip_int64_t got = zip_fread(entry.get(), piece, want);
        // An entry that ends before its recorded size is as bad as a read error.
        if (got <= 0 || !out.write(piece, static_cast<std::size_t>(got)))
            return false;
        written += static_cast<zip_uint64_t>(got);
    }
    // One more read reaches the end of the entry's data, where its checksum is verified.
    if (zip_fread(entry.get(), piece, sizeof piece) != 0)
        return false;
    // Closed by hand because some file systems report a write error only at this point.
    if (!out.close())
        return false;
    // release() takes the entry from its owner first, or it would be closed a second time.
    return zip_fclose(entry.release()) == 0;
}

} // namespace

void ZipArchive::Closer::operator()(zip* archive) const
{
    // When zip_close() fails the archive stays allocated, and zip_discard() must free it.
    if (zip_close(archive) != 0)
        zip_discard(archive);
}

ZipArchive::ZipArchive(const std::string& path, Mode mode)
{
    const int flags = mode == Mode::Read ? ZIP_RDONLY : ZIP_CREATE | ZIP_TRUNCATE;
    int error = 0;
    archive_.reset(zip_open(path.c_str(), flags, &error));
    if (!archive_)
        throw std::runtime_error("Failed to open output file " + path + ": " + zipErrorText(error));
}

ZipArchive::~ZipArchive() = default;

bool ZipArchive::close()
{
    // Released first, so the destructor finds nothing left to close. A second call gets null and
    // returns false.
    zip_t* archive = archive_.release();
    if (!archive)
        return false;
    if (zip_close(archive) == 0)
        return true;
    // The error text lives in the archive and has to be read before zip_discard() frees it.
    KLOG(LogWarning, kTag) << "Could not write the archive:" << zip_strerror(archive);
    zip_discard(archive);
    return false;
}

// Both the checks here and libzip's own refusals end in an exception, with nothing added.
void ZipArchive::addFile(const std::string& entryName, const std::string& sourcePath)
{
    if (entryName.empty() || sourcePath.empty())
        throw std::runtime_error("Dest or Src is empty");
    if (!archive_)
        throw std::runtime_error("The archive is closed");
    // The library opens the source only when the archive is written; a source that
    // cannot be read is refused now, while the caller can still react.
    struct stat st {};
    int systemError = 0;
    if (::stat(sourcePath.c_str(), &st) != 0)
        systemError = errno;
    else if (!S_ISREG(st.st_mode))
        systemError = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    else if (::access(sourcePath.c_str(), R_OK) != 0)
        systemError = errno;
    if (systemError != 0) {
        zip_error_t error;
        zip_error_init(&error);
        // Combining the libzip code with the system code makes the text name the cause as well,
        // such as a missing file.
        zip_error_set(&error, ZIP_ER_OPEN, systemError);
        std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw std::runtime_error(text);
    }
    // Offset 0 and length -1 stand for the whole file.
    zip_source_t* source = zip_source_file(archive_.get(), sourcePath.c_str(), 0, -1);
    if (!source)
        throw std::runtime_error(zip_strerror(archive_.get()));
    if (zip_file_add(archive_.get(), entryName.c_str(), source, ZIP_FL_OVERWRITE) < 0) {
        // The archive takes over the source only when adding succeeds; after a failure it is still
        // ours to free.
        zip_source_free(source);
        throw std::runtime_error(zip_strerror(archive_.get()));
    }
}

bool ZipArchive::hasEntry(const std::string& entryName) const
{
    return archive_ && zip_name_locate(archive_.get(), entryName.c_str(), 0) >= 0;
}

// An empty folder selects every entry and keeps the paths inside the archive.
bool ZipArchive::extractAll(const std::string& destination) { return extract({}, destination); }

bool ZipArchive::extractFolder(const std::string& folder, const std::string& destination)
{
    return extract(folder, destination);
}

// Works through the entries in archive order and stops at the first failure. Both parameters are
// copies because a closing slash may be added to them.
bool ZipArchive::extract(std::string folder, std::string destination)
{
    if (destination.empty() || !archive_)
        return false;
    if (destination.back() != '/')
        destination.push_back('/');
    // The slash makes the prefix test match whole components: doc/ does not match docs/a.txt.
    if (!folder.empty() && folder.back() != '/')
        folder.push_back('/');

    // The destination counts as known from the start, so it is never created or checked here.
    std::set<std::string> knownDirectories{destination};
    const zip_int64_t count = zip_get_num_entries(archive_.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        zip_stat_init(&st);
        // libzip marks which fields it could fill in; name and size are both needed below.
        if (zip_stat_index(archive_.get(), index, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
            !(st.valid & ZIP_STAT_SIZE))
            return false;
        const std::string name = st.name;
        // Tested before the folder filter, so a bad name also stops an extraction that would have
        // skipped the entry.
        if (isUnsafeEntryName(name)) {
            KLOG(LogWarning, kTag) << "Refusing the entry name" << name;
            return false;
        }

        std::string relative = name;
        if (!folder.empty()) {
            if (name == folder || name.compare(0, folder.size(), folder) != 0)
                continue;
            // Only the last component is kept: for the folder doc/, doc/a/b.txt becomes b.txt. A
            // directory entry such as doc/a/ leaves an empty name and creates nothing.
            relative = name.substr(name.rfind('/') + 1);
        }
        const std::string outputPath = destination + relative;
        // The destination ends with a slash, so one is always found.
        const std::size_t lastSlash = outputPath.rfind('/');
        const std::string dirPart = outputPath.substr(0, lastSlash + 1);
        const std::string filePart = outputPath.substr(lastSlash + 1);

        if (!makeDirectories(destination, dirPart, knownDirectories))
            return false;
        // An empty file part means the entry name ended in a slash; its directory has been made
        // and there is no data to write.
        if (!filePart.empty() && !writeEntry(archive_.get(), index, st.size, outputPath)) {
            KLOG(LogWarning, kTag) << "Could not extract" << name;
            return false;
        }
    }
    return true;
}

} // namespace Kelvra
