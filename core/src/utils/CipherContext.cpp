/*
 * Confines the OpenSSL header to this source; CipherContext.h only forward-declares the context
 * type.
 */
#include "utils/CipherContext.h"

#include <openssl/evp.h>

namespace Kelvra {

void CipherContextDeleter::operator()(evp_cipher_ctx_st* context) const { EVP_CIPHER_CTX_free(context); }

CipherContext newCipherContext() { return CipherContext(EVP_CIPHER_CTX_new()); }

} // namespace Kelvra
