#pragma once

#include <string>

namespace Kelvra::Bridge {

// The user's consent key credential "KelvraConsentKey": random bytes in a 0600 file of the
// package's data folder, made on first use. Passing a prompt against it is what consent means.
class ConsentKey {
public:
    explicit ConsentKey(std::string packageFolder);

    // Whether the credential exists and is intact and private.
    bool open() const;
    // Makes a new credential, replacing any earlier one.
    bool create() const;

    std::string path() const;

private:
    std::string folder_;
};

} // namespace Kelvra::Bridge
