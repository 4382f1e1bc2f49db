/*
 * Keeps the credential as 32 random bytes in a file and judges it by size, owner and mode, not by
 * the bytes themselves, which are wiped right after reading. Creation goes through replaceFile, so
 * a failed attempt leaves an earlier credential in place.
 */
#include "ConsentKey.h"

#include "Files.h"
#include "SecureBuffer.h"

#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kelvra::Bridge {
namespace {

constexpr std::size_t KeySize = 32;

} // namespace

ConsentKey::ConsentKey(std::string packageFolder) : folder_(std::move(packageFolder)) {}

std::string ConsentKey::path() const { return folder_ + "/KelvraConsentKey.key"; }

bool ConsentKey::open() const
{
    if (folder_.empty())
        return false;
    struct stat info {};
    auto content = readSmallFile(path(), KeySize, &info);
    // Mode 0640 is refused because 0640 & 077 leaves 040, while 0600 leaves 0.
    const bool intact = content && content->size() == KeySize && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
    if (content)
        wipe(*content);
    return intact;
}

bool ConsentKey::create() const
{
    if (folder_.empty())
        return false;
    SecureBuffer key(KeySize);
    if (getrandom(key.data(), key.size(), 0) != static_cast<ssize_t>(key.size()))
        return false;
    return replaceFile(path(), key.data(), key.size(), 0600);
}

} // namespace Kelvra::Bridge
