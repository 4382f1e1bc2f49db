#pragma once

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <string>

namespace Kelvra {

class RemoteAdaptor;

// Which adaptor stands behind a remote type id, and the account operations of each service.
namespace SyncUtils {

// What one kind of remote offers; the adaptor of each service installs its row.
struct RemoteKind {
    std::function<std::shared_ptr<RemoteAdaptor>()> make;
    std::function<std::string(const nlohmann::json& data)> authLink;
    std::function<std::string(const std::string& request)> userInformation;
};
// Ids 1 and 8, 5 and 12 share one row each.
void registerRemoteKind(int type, RemoteKind kind);

// A new adaptor with the stored account installed; empty for an id without an adaptor.
std::shared_ptr<RemoteAdaptor> createRemote(int type, const std::string& authentication);
// True for the ids that name an adaptor (1-6, 8-10, 12-14), whether or not this build has it.
bool namesAdaptor(int type);
std::string getAuthLinkForRemoteID(int type, const nlohmann::json& data);
// For ids 9 and 14 "{}" at once; the check runs on a thread of its own and ends in an event.
std::string getUserInformationForRemoteID(int type, const std::string& request);

// The data of "webdav_auth" and "notification_wifisync_auth" for a check's answer.
std::string webDAVAuthEventData(const std::string& answer);
std::string wifiSyncAuthEventData(const std::string& answer, const std::string& vaultUuid,
                                  const std::string& serverUuid, const std::string& serverName);

void reportWebDAVAuth(const std::string& request);
void reportWifiSyncAuth(const std::string& request);

} // namespace SyncUtils
} // namespace Kelvra
