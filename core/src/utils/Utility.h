#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kelvra {
namespace SecureMemory {
struct ByteArray;
}

// Files, directories, paths and small text and list chores of the core.
// Paths are UTF-8 byte paths; "/" is the only separator ("\" is an ordinary name character).
// Nothing here throws on an ordinary failure: results say false, 0, -1 or an unchanged text.
// Every write goes to a temporary file beside its target that replaces the target only once
// it is complete, so a failed write leaves the previous file as it was.
namespace Utility {

// File-system queries
bool isFile(const std::string& path);                  // exists and is not a directory
bool pathExists(const std::string& path);              // an existing directory
int64_t getFileSize(const std::string& path);          // 0 when it cannot be opened
int64_t fileModificationTime(const std::string& path); // -1 when it cannot be examined
bool isPlainSQLiteFile(const std::string& path);       // starts with an unencrypted SQLite header

// Directories. Hidden directories are dot names on this platform; the hidden flag changes nothing.
bool createDirAtPath(const std::string& path, bool hidden);
std::string pathInCreatedDir(const std::string& name, const std::string& directory);
std::string appendPathComponent(const std::string& directory, const std::string& name);

// Recursive deletion only happens strictly below the deletion root (the data root, set when the
// configuration knows it) and never follows a symbolic link: a link is removed, never entered.
// Without a root the one-argument forms delete nothing.
void setDeletionRoot(const std::string& root);
std::string deletionRoot();
// Removes a directory tree (paths of 10 bytes or fewer are always refused); true when no
// directory is left there. Stops at the first entry that cannot be removed.
bool deleteDirAtPath(const std::string& path);
bool deleteDirAtPath(const std::string& path, const std::string& root);
// Removes everything inside a directory at or below the root, keeping the directory.
// Goes on past an entry that cannot be removed and then reports false; a missing directory gives true.
bool clearDirectory(const std::string& directory);
bool clearDirectory(const std::string& directory, const std::string& root);
// Deletes the regular files directly inside `directory` (which must end with "/") whose names end
// with `suffix`; true when every removal succeeded or nothing matched.
bool deleteFilesWithExtension(const std::string& suffix, const std::string& directory);
// Copies a tree into `destination` (created, one level); with `skipSubDirectories` only the files
// directly inside `source`. Symbolic links to directories are not entered. Refuses a destination
// inside the source. Stops at the first failure, keeping what was copied.
bool copyDirectory(const std::string& source, const std::string& destination, bool skipSubDirectories);

// Files
// Copies the bytes; the destination is replaced only by a complete copy. With `removeSource` the
// source is removed afterwards (a move by copying; never when both name the same file).
bool copyFile(const std::string& source, const std::string& destination, bool removeSource);
// True when afterwards no regular file exists at the path (a symbolic link itself is removed).
bool deleteFileAtPath(const std::string& path);
// The path itself when no regular file is there, else the first free numbered variant
// (photo.jpg, photo(1).jpg, photo(1)(2).jpg ...).
std::string createDuplicatePathIfFileAlreadyExists(const std::string& path);

// Readers give a buffer of their own (wiped when released, one zero byte after the data), or null
// when no regular file is there, it cannot be read, it is empty (whole read) or not longer than
// `count` bytes (first bytes), or it has 2 GiB or more, which a buffer cannot hold.
std::unique_ptr<SecureMemory::ByteArray> readDataFromfilePath(const std::string& path);
std::unique_ptr<SecureMemory::ByteArray> readFirstBytesFromFile(const std::string& path, int32_t count);
// Replaces the file with the buffer's bytes (none for a failed or empty buffer).
bool writeByteArrayToFile(const SecureMemory::ByteArray& buffer, const std::string& path);

// Header-block files: header text (1 to 1023 bytes), zero bytes up to offset 1024, payload.
// Splitting checks the whole source (readable, at least 1024 bytes, a zero byte ending the header,
// the header parsing as JSON) before either output is touched; both outputs are then replaced.
bool splitHeaderFile(const std::string& sourcePath, const std::string& payloadPath, const std::string& headerPath);
// Joining checks both inputs (the header 1 to 1023 bytes) first; the output may be one of them.
bool joinHeaderFile(const std::string& payloadPath, const std::string& headerPath, const std::string& outputPath);

// Text and lists (bytes; letters, digits and white space of the "C" locale)
bool beginsWith(const std::string& text, const std::string& prefix);
bool endsWith(const std::string& text, const std::string& suffix);
bool contains(const std::string& text, const std::string& part);
std::string ensureUrlScheme(const std::string& url);
void truncateAtLast(std::string& text, char character);
std::string removeNewlines(const std::string& text);
bool replaceFirst(std::string& text, const std::string& what, const std::string& replacement);
std::string trim(const std::string& text);
std::vector<std::string> splitAny(const std::string& text, const std::string& delimiters);
// Texts joined by `separator`; with `quote` each is an SQL string literal (quotes doubled).
std::string concatenate(const std::vector<std::string>& list, const std::string& separator, bool quote);
// Both lists are sorted in place; the result is in ascending byte order.
std::vector<std::string> intersection(std::vector<std::string>& a, std::vector<std::string>& b);
std::vector<std::string> symmetricDifference(std::vector<std::string>& a, std::vector<std::string>& b);
bool equalsIgnoreCase(const std::string& a, const std::string& b);
// ASCII letters lowered byte by byte; other bytes, UTF-8 among them, stay as they are.
std::string lowerAscii(std::string text);
bool isAllDigits(const std::string& text);
bool hasNonAlphanumeric(const std::string& text);
std::string pathSeparator();

} // namespace Utility

// Replaces the file with `length` bytes (none when it is 0 or negative); false when the file
// cannot be created or the bytes cannot be written completely.
bool writeDataToFilePath(const std::string& path, const void* data, int64_t length);

} // namespace Kelvra
