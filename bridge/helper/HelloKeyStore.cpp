/*
 * Keeps one key as hex text in a file and reports each outcome as a status. Reading checks the
 * opened file before its content, and creating writes the file before it hands the key out, so the
 * caller's buffer changes only when the result is Ok. The object holds nothing but the folder
 * name, so each call works on the file as it is at that moment.
 */
#include "HelloKeyStore.h"

#include "Files.h"
#include "utils/FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kelvra::Bridge {
namespace {

constexpr std::size_t RandomBytes = 32;
constexpr std::size_t KeyLength = RandomBytes * 2;

// Upper-case digits are refused too, since create writes only lower-case ones.
bool isKeyText(const SecureBuffer& key)
{
    if (key.size() != KeyLength)
        return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        const unsigned char c = key.data()[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

} // namespace

HelloKeyStore::HelloKeyStore(std::string packageFolder) : folder_(std::move(packageFolder)) {}

std::string HelloKeyStore::path() const { return folder_ + "/hello.key"; }

HelloKeyStore::Status HelloKeyStore::read(SecureBuffer& key) const
{
    // With an empty folder, path() would name "/hello.key" in the root directory.
    if (folder_.empty())
        return Status::Failed;
    FileDescriptor fd(::open(path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    // O_NOFOLLOW makes open fail with ELOOP when the last part of the path is a symbolic link.
    if (!fd.isValid())
        return errno == ENOENT ? Status::Missing : (errno == ELOOP ? Status::Unsafe : Status::Failed);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return Status::Failed;
    // Tested on the open descriptor, so the file checked is the one read below, even if the path
    // is replaced meanwhile. Mode 0640 & 077 leaves 040 and is refused.
    if (!S_ISREG(info.st_mode) || info.st_uid != geteuid() || (info.st_mode & 077) != 0)
        return Status::Unsafe;
    // The extra byte exposes files that are too long: with a trailing newline 65 bytes are read,
    // and isKeyText refuses that length.
    SecureBuffer content(KeyLength + 1);
    std::size_t total = 0;
    while (total < content.size()) {
        const ssize_t n = ::read(fd.get(), content.data() + total, content.size() - total);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Status::Failed;
        }
        if (n == 0)
            break;
        total += static_cast<std::size_t>(n);
    }
    SecureBuffer text(content.data(), total);
    if (!isKeyText(text))
        return Status::Failed;
    key = std::move(text);
    return Status::Ok;
}

HelloKeyStore::Status HelloKeyStore::create(SecureBuffer& key) const
{
    if (folder_.empty() || !makeFolders(folder_, 0700))
        return Status::Failed;
    SecureBuffer random(RandomBytes);
    if (RAND_bytes(random.data(), static_cast<int>(random.size())) != 1)
        return Status::Failed;
    static const char digits[] = "0123456789abcdef";
    SecureBuffer text(KeyLength);
    // Byte i fills positions 2i and 2i + 1, so 32 bytes fill all 64 places and no terminator is
    // stored.
    for (std::size_t i = 0; i < random.size(); ++i) {
        text.data()[2 * i] = static_cast<unsigned char>(digits[random.data()[i] >> 4]);
        text.data()[2 * i + 1] = static_cast<unsigned char>(digits[random.data()[i] & 15]);
    }
    if (!replaceFile(path(), text.data(), text.size(), 0600))
        return Status::Failed;
    key = std::move(text);
    return Status::Ok;
}

HelloKeyStore::Status HelloKeyStore::remove() const
{
    if (folder_.empty())
        return Status::Failed;
    if (::unlink(path().c_str()) == 0)
        return Status::Ok;
    return errno == ENOENT ? Status::Missing : Status::Failed;
}

} // namespace Kelvra::Bridge
