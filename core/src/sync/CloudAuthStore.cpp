/*
 * Merges refreshed sign-in values into the account text stored for one vault. Reading, merging and
 * writing happen under one mutex, so two refreshes through the same object cannot lose each
 * other's result.
 */
#include "sync/CloudAuthStore.h"

#include "settings/SecureSettings.h"
#include "sync/adapter/RemoteAdaptor.h"
#include "utils/JsonText.h"
#include "utils/SecureString.h"

#include <nlohmann/json.hpp>

namespace Kelvra {

CloudAuthStore::CloudAuthStore(std::string vaultUuid, int remoteType)
    : vaultUuid_(std::move(vaultUuid)), remoteType_(remoteType)
{
}

std::string CloudAuthStore::mergedUserInfo(const std::string& stored, const std::string& newAuth, int remoteType)
{
    // Parsing without exceptions turns bad text into a discarded value, which is no object and so
    // leads to the unchanged stored text.
    nlohmann::json account = nlohmann::json::parse(stored, nullptr, false);
    const nlohmann::json refreshed = nlohmann::json::parse(newAuth, nullptr, false);
    if (!account.is_object() || !refreshed.is_object())
        return stored;
    // For these two the refreshed object replaces "auth_info" as a whole; for other types, entries
    // not named below survive.
    if (remoteType == RemoteWebDAV || remoteType == RemoteWlanClient) {
        account["auth_info"] = refreshed;
        return compactJson(account);
    }
    nlohmann::json auth = account.value("auth_info", nlohmann::json::object());
    if (!auth.is_object())
        return stored;
    for (const char* key : {"refresh_token", "access_token", "expires_in", "epoch_expires_in"})
        auth[key] = refreshed.contains(key) ? refreshed[key] : nlohmann::json();
    if (refreshed.contains("webAuthToken"))
        auth["webAuthToken"] = refreshed["webAuthToken"];
    account["auth_info"] = auth;
    return compactJson(account);
}

void CloudAuthStore::onRefreshAuth(const std::string& newAuth)
{
    std::lock_guard<std::mutex> lock(mutex_);
    SecureSettings& settings = SecureSettings::instance();
    // Without a stored account nothing is written, so a late refresh cannot bring back one that
    // was removed.
    const auto stored = settings.getVaultUserInfo(vaultUuid_);
    if (!stored || stored->empty())
        return;
    const std::string current(stored->data(), stored->size());
    const std::string merged = mergedUserInfo(current, newAuth, remoteType_);
    // Input that could not be merged gives equal text too, and is not written.
    if (merged != current)
        settings.setVaultUserInfo(SecureString(merged.data(), merged.size()), vaultUuid_);
}

} // namespace Kelvra
