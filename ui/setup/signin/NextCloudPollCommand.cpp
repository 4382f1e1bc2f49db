#include "setup/signin/NextCloudPollCommand.h"

#include "setup/signin/CloudTask.h"

namespace {

// Twenty polls half a second apart: ten seconds for the user to grant access in the browser.
constexpr int kAttemptDelayMs = 500;
constexpr int kAttempts = 20;

} // namespace

QJsonObject nextCloudPollCommand(const QString& url, bool bypassSslCert, const QString& keyPin,
                                 const QString& vaultUuid, int remoteId)
{
    QJsonObject data{{"url", url},           {"bypass_SSL_cert", bypassSslCert}, {"vault_uuid", vaultUuid},
                     {"cloud_id", remoteId}, {"attempt_delay", kAttemptDelayMs}, {"no_of_attempts", kAttempts}};
    if (bypassSslCert && !keyPin.isEmpty())
        data.insert("wifisync_pin", keyPin);
    return cloudCommandObject("sync", "poll_auth_details", data);
}
