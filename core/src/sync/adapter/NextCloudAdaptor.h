#pragma once

#include "sync/adapter/WebDAVAdaptor.h"

#include <optional>
#include <string>

namespace Kelvra {

class HttpRequest;

// A Nextcloud account: WebDAV below remote.php/dav/files/<login name>/, signed in with an app
// password that the server's login flow hands over. The flow reports only by notifications
// for the vault ("nextcloud_open_url", "nextcloud_auth_rcvd", "nextcloud_auth_done",
// "nextcloud_auth"). One flow waits at a time: one process-wide flag governs the polling.
class NextCloudAdaptor : public WebDAVAdaptor {
public:
    int getRemoteType() const override { return RemoteNextCloud; }
    std::string getRemoteName() const override { return "Nextcloud"; }

    struct LoginPollContext {
        std::string serverAddress; // scheme, "://", host and optional port, ending with "/"
        bool verifyCertificate = true;
        // The server's public key ("sha256//" and base64) the user trusted in place of the chain
        // check; empty when none. The account's record keeps it for its WebDAV requests.
        std::string keyPin;
        int attemptsLeft = 0;
        int delayMs = 0;
        std::string vaultUuid;
    };

    // Starts the login flow at the server and polls until the user has granted access, the
    // attempts are spent or stopPolling() is called; blocks the calling thread meanwhile. With
    // a key pin every request of the flow and of the account goes only to the server with that key.
    static void pollForAuthDetails(const std::string& server, bool bypassCertificateCheck, const std::string& keyPin,
                                   const std::string& vaultUuid, int attempts, int delayMs);
    static void stopPolling();
    static bool isPolling();

    static void pollLoginEndpoint(const HttpRequest& request, LoginPollContext context);
    // The authentication method the account's WebDAV address accepts, for a record under
    // construction (its "auth_info").
    static std::optional<int> detectAuthType(const std::string& record);
};

} // namespace Kelvra
