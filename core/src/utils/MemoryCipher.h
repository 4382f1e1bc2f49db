#pragma once

#include "utils/CipherContext.h"
#include "utils/SecureMemory.h"
#include "utils/SecureString.h"

#include <memory>
#include <mutex>
#include <string>

namespace Kelvra {

// Turns secrets that must travel as ordinary text inside the process (JSON
// between the screens and the core) into "protected text" and back: the
// lower-case hex of their AES-256-CBC ciphertext under a key and IV drawn at
// first use. Only the two cipher contexts keep the expanded key; protected
// texts mean nothing to another process or a later run and are never stored.
class MemoryCipher {
public:
    static MemoryCipher& instance();

    MemoryCipher(const MemoryCipher&) = delete;
    MemoryCipher& operator=(const MemoryCipher&) = delete;

    // Ciphertext of the input (always a positive multiple of 16 bytes);
    // length -1 when the cipher has no key or a cipher step fails.
    std::unique_ptr<SecureMemory::ByteArray> encryptBuffer(const SecureMemory::ByteArray& input);
    // Protected text of every byte of `text` (NUL bytes included); empty on failure.
    std::string encrypt(const std::string& text);
    // Protected text of the characters before the first NUL.
    std::string encryptText(const SecureString& text);

    // The secret of a protected text (hex of either case; "-" between byte
    // pairs is skipped, decoding stops at any other character), up to its
    // first NUL. The empty text, and a text that does not open under this
    // run's key, give the empty secret.
    std::unique_ptr<SecureString> decrypt(const std::string& hex);
    // Plain bytes of a ciphertext; length -1 when it does not open.
    std::unique_ptr<SecureMemory::ByteArray> decryptBuffer(const SecureMemory::ByteArray& cipherText);

private:
    using Context = CipherContext;

    MemoryCipher();
    ~MemoryCipher();
    bool init();
    std::string sealToHex(const char* data, size_t length);
    std::unique_ptr<SecureMemory::ByteArray> decryptLocked(const SecureMemory::ByteArray& cipherText);

    const int keyLength_ = 32;
    Context encryptContext_;
    Context decryptContext_;
    bool ready_ = false;
    // The contexts are reset and run by every operation: one at a time.
    std::mutex mutex_;
};

} // namespace Kelvra
