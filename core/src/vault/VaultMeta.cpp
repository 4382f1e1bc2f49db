/*
 * Reads and writes the values of vault.json. Reading is all or nothing: the typed readers fill a
 * working copy, the first problem found is remembered as text, and the caller's struct is replaced
 * only when there was none. Writing puts the same values back under the same keys, plus the
 * vault's uuid, which the struct doesn't hold and the caller has to supply.
 */
#include "vault/VaultMeta.h"

#include <nlohmann/json.hpp>

namespace Kelvra {

namespace {

enum class Read { Ok, Missing, WrongType };

// A JSON null counts as missing, not as a wrong type, and on any result but Ok `out` keeps its
// value. Fractions are cut toward zero, so 2.9 reads as 2, and true reads as 1.
Read readNumber(const nlohmann::json& json, const char* key, int64_t& out)
{
    auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return Read::Missing;
    if (it->is_number_unsigned())
        out = static_cast<int64_t>(it->get<uint64_t>());
    else if (it->is_number_integer())
        out = it->get<int64_t>();
    else if (it->is_number_float())
        out = static_cast<int64_t>(it->get<double>());
    else if (it->is_boolean())
        out = it->get<bool>() ? 1 : 0;
    else
        return Read::WrongType;
    return Read::Ok;
}

Read readText(const nlohmann::json& json, const char* key, std::string& out)
{
    auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return Read::Missing;
    if (!it->is_string())
        return Read::WrongType;
    out = it->get<std::string>();
    return Read::Ok;
}

// Meant for failed reads only: anything but Missing, even Ok, would be worded as a wrong type.
std::string describe(Read read, const char* key)
{
    return std::string(read == Read::Missing ? "missing key " : "wrong type of key ") + key;
}

} // namespace

bool VaultMeta::fromJson(const nlohmann::json& json, VaultMeta& out, std::string* error)
{
    if (!json.is_object()) {
        if (error)
            *error = "not a JSON object";
        return false;
    }
    // Starts from the caller's values, so an absent optional icon keeps what `out` already had
    // ("vault/v3" in a fresh struct).
    VaultMeta meta = out;
    std::string problem;
    // Reading goes on after a failure, but only the first problem is kept: without vault_name and
    // version the error is "missing key vault_name".
    auto text = [&](const char* key, std::string& field) {
        const Read r = readText(json, key, field);
        if (r != Read::Ok && problem.empty())
            problem = describe(r, key);
    };
    auto number = [&](const char* key, int64_t& field) {
        const Read r = readNumber(json, key, field);
        if (r != Read::Ok && problem.empty())
            problem = describe(r, key);
    };
    int64_t version = 0, iterations = 0, keyfile = 0;
    text("vault_name", meta.vault_name);
    number("version", version);
    text("encryption_algo", meta.encryption_algo);
    text("kdf_algo", meta.kdf_algo);
    number("kdf_iter", iterations);
    Read r = readNumber(json, "have_keyfile", keyfile);
    // The second spelling is tried only when the first is absent or null; a have_keyfile of the
    // wrong type fails at once. With neither present the value becomes 0, whatever `out` held
    // before.
    if (r == Read::Missing)
        r = readNumber(json, "haveKeyFile", keyfile);
    if (r == Read::WrongType && problem.empty())
        problem = describe(r, "have_keyfile");
    r = readText(json, "vault_icon", meta.vault_icon);
    if (r == Read::WrongType && problem.empty())
        problem = describe(r, "vault_icon");
    text("creating_device", meta.creating_device);
    text("last_modified_device", meta.last_modified_device);
    number("last_modified_time", meta.last_modified_time);
    number("last_password_changed_time", meta.last_password_changed_time);
    text("last_password_changing_device", meta.last_password_changing_device);
    if (!problem.empty()) {
        if (error)
            *error = problem;
        return false;
    }
    meta.version = static_cast<int32_t>(version);
    meta.kdf_iter = static_cast<int32_t>(iterations);
    meta.have_keyfile = static_cast<int32_t>(keyfile);
    out = meta;
    return true;
}

nlohmann::json VaultMeta::toJson(const std::string& vaultUuid) const
{
    // Writes only the have_keyfile spelling, so a file read with "haveKeyFile" changes over when
    // it is saved.
    return nlohmann::json{
        {"vault_name", vault_name},
        {"vault_uuid", vaultUuid},
        {"vault_icon", vault_icon},
        {"version", version},
        {"encryption_algo", encryption_algo},
        {"kdf_algo", kdf_algo},
        {"kdf_iter", kdf_iter},
        {"have_keyfile", have_keyfile},
        {"creating_device", creating_device},
        {"last_modified_device", last_modified_device},
        {"last_modified_time", last_modified_time},
        {"last_password_changed_time", last_password_changed_time},
        {"last_password_changing_device", last_password_changing_device},
    };
}

} // namespace Kelvra
