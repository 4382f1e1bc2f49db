#include "sync/adapter/WifiSyncProcessor.h"

#include "notify/NotificationManager.h"
#include "settings/SecureSettings.h"
#include "sync/adapter/RemoteAdaptor.h"
#include "sync/adapter/WifiUtils.h"
#include "utils/JsonText.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <functional>
#include <map>
#include <thread>

namespace Kelvra {
namespace WifiSyncProcessor {

namespace {

using json = nlohmann::json;

std::string textOf(const json& data, const char* key)
{
    const auto found = data.find(key);
    return found != data.end() && found->is_string() ? found->get<std::string>() : std::string();
}

int syncTypeOf(const std::string& vaultUuid)
{
    return SecureSettings::instance().intForKey("sync_enabled", 0, vaultUuid);
}

// The open vaults whose sync type is one of `types`, each turned into an entry by `entry`.
json collect(std::initializer_list<int> types, const std::function<json(Vault&)>& entry)
{
    json list = json::array();
    for (const auto& vault : VaultManager::instance().getOpenVaults()) {
        const int type = syncTypeOf(vault->getUUID());
        for (int wanted : types)
            if (type == wanted) {
                list.push_back(entry(*vault));
                break;
            }
    }
    return list.empty() ? json() : list;
}

json vaultEntry(Vault& vault)
{
    auto guard = vault.lock();
    return {{"uuid", vault.getUUID()},
            {"name", vault.vaultName()},
            {"icon", "image://customicon/" + vault.vaultIcon() + ".png"}};
}

// The stored account of a client vault, without the password of the host's endpoint: a
// command reply is no place for it.
json clientRecord(Vault& vault)
{
    const auto stored = SecureSettings::instance().getVaultUserInfo(vault.getUUID());
    json record = json::parse(stored ? std::string(stored->begin(), stored->end()) : std::string());
    if (record.is_object() && record.contains("auth_info") && record["auth_info"].is_object())
        record["auth_info"].erase("password");
    return record;
}

using Action = std::function<json(const json& data)>;

const std::map<std::string, Action>& actions()
{
    static const std::map<std::string, Action> table = {
        {"server_synced_vaults",
         [](const json&) {
             return json{{"vaultList", collect({RemoteWLan, RemoteWlanClient}, vaultEntry)}};
         }},
        {"num_of_server_synced_vaults",
         [](const json&) {
             return json{{"numVaults", SecureSettings::instance().countWlanSyncedVaults()}};
         }},
        {"client_synced_vaults_user_info",
         [](const json&) {
             return json{{"userInfoList", collect({RemoteWlanClient}, clientRecord)}};
         }},
        {"server_synced_vaults_file",
         [](const json& data) {
             std::thread(fetchPeerVaultList, data).detach();
             return json();
         }},
    };
    return table;
}

} // namespace

void fetchPeerVaultList(const json& data)
{
    // A plain-http address gives an empty one, which the list request refuses.
    const std::string address = WifiUtils::peerUrl(textOf(data, "wifisync_url"));
    std::string seenPin;
    const json answer =
        json::parse(WifiUtils::getWifiSyncedVaults(address, textOf(data, "wifisync_pin"), &seenPin), nullptr, false);
    json event = answer.is_object() && answer.contains("list") ? json{{"data", answer}, {"success", true}}
                                                               : json{{"success", false}};
    // The key the host showed, so that the screens can show it and later requests pin it.
    if (!seenPin.empty())
        event["wifisync_pin"] = seenPin;
    NotificationManager::instance().notify("notification_list_synced_vaults", "sync", compactJson(event),
                                           textOf(data, "vault_uuid"));
}

std::string processCommand(const std::string& action, const json& data)
{
    const auto found = actions().find(action);
    return compactJson(found == actions().end() ? json() : found->second(data));
}

} // namespace WifiSyncProcessor
} // namespace Kelvra
