/*
 * Converts between one combined file and its two parts, a header and a payload. The combined file
 * starts with a block of 1024 bytes that holds the header text, ended by a zero byte, and the
 * payload follows up to the end of the file. splitHeaderFile() takes it apart and joinHeaderFile()
 * builds it. Both validate their inputs before they create a writer, and commit only after all
 * data has been written.
 */
#include "utils/Utility.h"

#include "utils/AtomicFileWriter.h"
#include "utils/FileDescriptor.h"
#include "utils/Log.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

namespace Kelvra {
namespace Utility {
namespace {

constexpr std::size_t kBlockSize = 1024;

// Repeats short and interrupted reads until size bytes have arrived; a file that ends earlier is a
// failure.
bool readFully(int fd, unsigned char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::read(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Copies from the descriptor's current position, not from the start of the file, so what was read
// before is left out.
bool copyRest(int fd, AtomicFileWriter& out)
{
    std::vector<unsigned char> buffer(64 * 1024);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (!out.write(buffer.data(), static_cast<std::size_t>(n)))
            return false;
    }
}

// The type is checked on the open descriptor, so the check and the later reads concern the same
// file even if the path is changed meanwhile. On failure the returned descriptor is invalid.
FileDescriptor openRegular(const std::string& path, struct stat& st)
{
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.isValid() && (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)))
        fd.reset();
    return fd;
}

} // namespace

bool splitHeaderFile(const std::string& sourcePath, const std::string& payloadPath, const std::string& headerPath)
{
    // Everything about the source is checked before an output is touched: the outputs are often
    // the live vault database and its meta file.
    struct stat st {};
    FileDescriptor source = openRegular(sourcePath, st);
    // Exactly 1024 bytes are enough; the payload is then empty.
    if (!source.isValid() || static_cast<std::size_t>(st.st_size) < kBlockSize) {
        KLOG(LogDebug, "Utility") << "splitHeaderFile: no header block in" << sourcePath;
        return false;
    }
    std::array<unsigned char, kBlockSize> block{};
    if (!readFully(source.get(), block.data(), block.size()))
        return false;
    const void* zero = std::memchr(block.data(), 0, block.size());
    if (!zero) {
        KLOG(LogDebug, "Utility") << "splitHeaderFile: header block not terminated in" << sourcePath;
        return false;
    }
    // The index of the first zero byte is the text length: for {"a":1} the zero stands at index 7,
    // and 7 bytes are parsed and written, without the zero.
    const std::size_t headerLength = static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - block.data());
    if (!nlohmann::json::accept(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(headerLength))) {
        KLOG(LogDebug, "Utility") << "splitHeaderFile: header is no JSON in" << sourcePath;
        return false;
    }
    AtomicFileWriter payload(payloadPath);
    AtomicFileWriter header(headerPath);
    if (!payload.isOpen() || !header.isOpen())
        return false;
    // The block has been read from this descriptor already, so the copy starts at offset 1024.
    if (!copyRest(source.get(), payload) || !header.write(block.data(), headerLength))
        return false;
    // The header is committed only after the payload's commit has succeeded.
    return payload.commit() && header.commit();
}

bool joinHeaderFile(const std::string& payloadPath, const std::string& headerPath, const std::string& outputPath)
{
    struct stat payloadStat {};
    struct stat headerStat {};
    FileDescriptor payload = openRegular(payloadPath, payloadStat);
    FileDescriptor header = openRegular(headerPath, headerStat);
    if (!payload.isValid() || !header.isValid())
        return false;
    const auto headerLength = static_cast<std::size_t>(headerStat.st_size);
    // At most 1023 bytes leave room for the zero byte by which splitHeaderFile() finds the end of
    // the text.
    if (headerLength == 0 || headerLength >= kBlockSize) {
        KLOG(LogDebug, "Utility") << "joinHeaderFile: header must be 1 to 1023 bytes:" << headerPath;
        return false;
    }
    std::array<unsigned char, kBlockSize> block{};
    if (!readFully(header.get(), block.data(), headerLength))
        return false;
    AtomicFileWriter output(outputPath);
    // The whole block is written, not just the text: a header of 300 bytes is followed by the 724
    // zero bytes the array was initialised with.
    if (!output.isOpen() || !output.write(block.data(), block.size()) || !copyRest(payload.get(), output))
        return false;
    return output.commit();
}

} // namespace Utility
} // namespace Kelvra
