#pragma once

#include <memory>

struct evp_cipher_ctx_st;

namespace Kelvra {

// An OpenSSL cipher context, freed on every path.
struct CipherContextDeleter {
    void operator()(evp_cipher_ctx_st* context) const;
};
using CipherContext = std::unique_ptr<evp_cipher_ctx_st, CipherContextDeleter>;

// A fresh context; null when OpenSSL cannot allocate one.
CipherContext newCipherContext();

} // namespace Kelvra
