#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>

namespace Kelvra {

// The values a vault keeps in its plain meta file vault.json.
// Iteration counts a vault may be derived with; anything else in vault.json is
// damage (a huge count would keep an unlock busy for hours).
constexpr int kMinimumVaultIterations = 100000;
constexpr int kMaximumVaultIterations = 10000000;

struct VaultMeta {
    std::string vault_name;
    std::string vault_icon = "vault/v3";
    int32_t version = 0;
    std::string encryption_algo;
    std::string kdf_algo;
    int32_t kdf_iter = 0;
    int32_t have_keyfile = 0;
    std::string creating_device;
    std::string last_modified_device;
    int64_t last_modified_time = 0;
    int64_t last_password_changed_time = 0;
    std::string last_password_changing_device;

    // Takes every key from a vault.json object. Numbers may be integers,
    // fractions (cut) or booleans. A missing key or one of another type
    // (vault_icon and have_keyfile/"haveKeyFile" may be absent) changes
    // nothing of `out` and names the key in `error`.
    static bool fromJson(const nlohmann::json& json, VaultMeta& out, std::string* error);
    // The 13 keys of the file; the counts of an open vault are added by its owner.
    nlohmann::json toJson(const std::string& vaultUuid) const;
};

} // namespace Kelvra
