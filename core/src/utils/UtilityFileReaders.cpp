/*
 * Loads files whole or in part into secure buffers, and passes such buffers on for writing. Both
 * readers open the file and take its size from the same descriptor, check that size against their
 * limits, and then let readInto fetch exactly the bytes wanted or nothing.
 */
#include "utils/Utility.h"

#include "utils/FileDescriptor.h"
#include "utils/Log.h"
#include "utils/SecureMemory.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <limits>

namespace Kelvra {
namespace Utility {
namespace {

// Reads the first `count` bytes of an open file into a new buffer; null on a short read.
std::unique_ptr<SecureMemory::ByteArray> readInto(int fd, int32_t count)
{
    auto buffer = std::make_unique<SecureMemory::ByteArray>(count, false);
    if (!buffer->data)
        return nullptr;
    std::size_t got = 0;
    const auto wanted = static_cast<std::size_t>(count);
    while (got < wanted) {
        const ssize_t n = ::read(fd, buffer->data + got, wanted - got);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the file ended early, for instance because it shrank after its size was
        // taken; the partly filled buffer is released.
        if (n <= 0)
            return nullptr;
        got += static_cast<std::size_t>(n);
    }
    return buffer;
}

// Sets size only on success. Using fstat on the open descriptor ties size and contents to one
// file, even if the path is replaced meanwhile.
FileDescriptor openRegularFile(const std::string& path, int64_t& size)
{
    struct stat st {};
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.isValid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return FileDescriptor();
    size = static_cast<int64_t>(st.st_size);
    return fd;
}

// The buffer holds a 32-bit length and one spare byte.
constexpr int64_t kLargestBuffer = std::numeric_limits<int32_t>::max() - 1;

} // namespace

std::unique_ptr<SecureMemory::ByteArray> readDataFromfilePath(const std::string& path)
{
    KLOG(LogDebug, "Utility") << "Kelvra::Utility::readDataFromfilePath" << path;
    int64_t size = 0;
    FileDescriptor fd = openRegularFile(path, size);
    if (!fd.isValid() || size == 0)
        return nullptr;
    // Compared in 64 bits before the cast below, so the narrowed size cannot overflow: 2147483646
    // passes, 2147483647 does not.
    if (size > kLargestBuffer) {
        KLOG(LogDebug, "Utility") << "file too large to read whole:" << path;
        return nullptr;
    }
    return readInto(fd.get(), static_cast<int32_t>(size));
}

std::unique_ptr<SecureMemory::ByteArray> readFirstBytesFromFile(const std::string& path, int32_t count)
{
    KLOG(LogDebug, "Utility") << "Kelvra::Utility::readFirstBytesFromFile" << path;
    int64_t size = 0;
    FileDescriptor fd = openRegularFile(path, size);
    // The file must be strictly longer than count: for 16 bytes, a 16-byte file gives null and a
    // 17-byte file a buffer.
    if (!fd.isValid() || count < 0 || size <= count || count > kLargestBuffer)
        return nullptr;
    return readInto(fd.get(), count);
}

bool writeByteArrayToFile(const SecureMemory::ByteArray& buffer, const std::string& path)
{
    return writeDataToFilePath(path, buffer.data, buffer.data ? buffer.length : 0);
}

} // namespace Utility
} // namespace Kelvra
