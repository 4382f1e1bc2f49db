#pragma once
// Items the benchmarks fill their vaults with, built as the item page leaves them: every field
// marked changed, the subtitle made.
#include "records/Item.h"
#include "utils/SecureString.h"
#include "utils/Uuid.h"

#include <memory>
#include <string>
#include <utility>

namespace BenchItems {

inline std::unique_ptr<Kelvra::SecureString> secure(const std::string& text)
{
    return Kelvra::makeSecureString(text.c_str());
}

// A login item of these fields, by type and value, numbered from 1 in their order.
template <size_t N>
std::unique_ptr<Kelvra::Item> login(const std::string& title, int n, int tag,
                                    const std::pair<const char*, std::string> (&fields)[N])
{
    using namespace Kelvra;
    const std::string uuid = newUuidString();
    auto item = std::make_unique<Item>(uuid, "primary", 1700000000, 1700000000, 1700000000, title, "",
                                       secure("note " + std::to_string(n)), Icon(), n % 7 == 0, 0, 0, 1, "login",
                                       "login.default", 0, tag, 0);
    int uid = 1;
    for (const auto& f : fields) {
        auto field = std::make_unique<ItemField>(uuid, uid, f.first, f.first, secure(f.second), 0, 0, 1, 1700000000,
                                                 1700000000, uid, 0, 0, 0);
        field->changed = true;
        item->fields.push_back(std::move(field));
        ++uid;
    }
    item->makeSubtitle();
    return item;
}

// A login of six fields on a site of its own.
inline std::unique_ptr<Kelvra::Item> sixFieldLogin(int n)
{
    const std::pair<const char*, std::string> fields[] = {
        {"username", "user" + std::to_string(n)},
        {"email", "user" + std::to_string(n) + "@example.com"},
        {"password", "Pw-" + std::to_string(n * 7919) + "-horse"},
        {"url", "https://site" + std::to_string(n) + ".org/login"},
        {"totp", "JBSWY3DPEHPK3PXP"},
        {"multiline", "line one\nline two " + std::to_string(n)},
    };
    return login("Login " + std::to_string(n), n, 0, fields);
}

} // namespace BenchItems
