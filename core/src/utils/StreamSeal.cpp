/*
 * XORs a buffer in place with a keystream whose key is the first 32 random bytes and whose
 * starting counter is the next 16. Each call restarts at that counter, so a buffer must be opened
 * from the byte where its sealing began.
 */
#include "utils/StreamSeal.h"

#include "utils/CipherContext.h"
#include "utils/Random.h"

#include <openssl/evp.h>

#include <algorithm>
#include <climits>

namespace Kelvra {

StreamSeal::StreamSeal() : key_(randomBytes(kKeyAndCounter)) {}

bool StreamSeal::apply(char* data, std::size_t length) const
{
    if (!ok())
        return false;
    if (length == 0)
        return true;
    CipherContext context = newCipherContext();
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_ctr(), nullptr, key_->data, key_->data + 32) != 1)
        return false;
    auto* bytes = reinterpret_cast<unsigned char*>(data);
    while (length > 0) {
        // EVP_EncryptUpdate takes an int length, so larger buffers go in steps, with the context
        // carrying the counter across.
        const int step = static_cast<int>(std::min<std::size_t>(length, INT_MAX / 2));
        int written = 0;
        if (EVP_EncryptUpdate(context.get(), bytes, &written, bytes, step) != 1 || written != step)
            return false;
        bytes += step;
        length -= static_cast<std::size_t>(step);
    }
    return true;
}

} // namespace Kelvra
