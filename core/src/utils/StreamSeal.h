#pragma once

#include "utils/SecureMemory.h"

#include <cstddef>
#include <memory>

namespace Kelvra {

// Keeps bytes that must stay in memory sealed: an AES-256-CTR keystream
// under a key and counter drawn for this object alone, laid over the bytes
// in place. The same call seals plain bytes and opens sealed ones, so a
// whole buffer opens in one pass at the moment it is needed.
class StreamSeal {
public:
    StreamSeal();

    // False when no key could be drawn; apply then refuses.
    bool ok() const { return key_ && key_->length == kKeyAndCounter; }
    bool apply(char* data, std::size_t length) const;

private:
    static constexpr int kKeyAndCounter = 48;
    std::unique_ptr<SecureMemory::ByteArray> key_;
};

} // namespace Kelvra
