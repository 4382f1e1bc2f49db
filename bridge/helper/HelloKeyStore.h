#pragma once

#include "SecureBuffer.h"

#include <string>

namespace Kelvra::Bridge {

// The protected hello key: 64 lower-case hex digits (32 random bytes) in a file of the package's
// data folder that only the user may read or write (0600). A file that anyone else could read
// or change, or that is reached through a symbolic link, is not used.
class HelloKeyStore {
public:
    enum class Status { Ok, Missing, Unsafe, Failed };

    explicit HelloKeyStore(std::string packageFolder);

    Status read(SecureBuffer& key) const;
    // Makes and stores a new key, replacing any earlier one.
    Status create(SecureBuffer& key) const;
    // Ok when a key was removed, Missing when there was none.
    Status remove() const;

    std::string path() const;

private:
    std::string folder_;
};

} // namespace Kelvra::Bridge
