#pragma once

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <string>

namespace Kelvra {

class CloudCommandProcessor;

// Installs the handlers of the cloud commands ("sync", "common", "restore") and the run steps of
// the merge; called once at start-up.
void installCloudCommands();
void installSyncCommands(CloudCommandProcessor& processor);
void installAccountCommands(CloudCommandProcessor& processor);
void installRestoreCommands(CloudCommandProcessor& processor);

// The uuid of another open vault already synced with this account of remote type `type`, or "".
std::string findVaultWithSameAccount(const nlohmann::json& account, int type);

// The sign-in poll of the services that sign in through a browser (Nextcloud's by default).
// "poll_auth_details" blocks until `poll` returns.
struct AuthPoller {
    std::function<void(const std::string& url, bool bypassCertificateCheck, const std::string& keyPin,
                       const std::string& vaultUuid, int attempts, int delayMs)>
        poll;
    std::function<void()> stop;
};
void setAuthPoller(AuthPoller poller);

} // namespace Kelvra
