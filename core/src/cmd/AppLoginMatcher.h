#pragma once

#include <nlohmann/json.hpp>

namespace Kelvra {

// Which stored logins belong to an Android app, named by its package and the
// SHA-256 fingerprint of its signing key: first the logins the vaults' package
// caches keep for the app, then those kept for the web domains the app is
// associated with. Read only.
class AppLoginMatcher {
public:
    // "match_item_pkg_sha_username_password": {"found", "matched_items",
    // "success": true, "username_found"}.
    static nlohmann::json matchItemPackageSha(const nlohmann::json& data);
    // "match_item_pkg_sha": whether one item's url fields name a domain of the
    // app; {"success": true, "url_found"} or the error reply.
    static nlohmann::json matchItemPackageShaForItem(const nlohmann::json& data);
};

} // namespace Kelvra
