#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace Kelvra {

// The core's commands of local-network sync (command type "wifisyncserver_type"): which vaults
// of this program sync over the local network, and the vault list of another device.
namespace WifiSyncProcessor {

// The reply text of one command.
std::string processCommand(const std::string& action, const nlohmann::json& data);

// Asks the host of data "wifisync_url" for its vault list and publishes the outcome as
// "notification_list_synced_vaults" for data "vault_uuid"; blocks until then.
void fetchPeerVaultList(const nlohmann::json& data);

} // namespace WifiSyncProcessor
} // namespace Kelvra
