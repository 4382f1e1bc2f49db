#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace Kelvra {

// The services' addresses and the program's client settings, values of the build. Tests point
// the addresses at local fakes with the setters.
namespace CloudServiceSettings {

struct Client {
    std::string clientId, clientSecret, redirectLink;
};

struct DropboxHosts {
    std::string api, content, web; // scheme and host, no trailing "/"
};

// The built-in client settings of a service (its remote type); empty texts where the build
// gave none.
Client builtInClient(int remoteType);
void setBuiltInClient(int remoteType, const Client& client);
// The client of a sign-in: the one the request names ("cloud_client_id", "cloud_client_sceret";
// without "cloud_redirect_link" the build's address), else the build's. The sign-in page, the
// code exchange and the stored record all take it from here, so all three name one client.
Client signInClient(int remoteType, const nlohmann::json& request);

DropboxHosts dropboxHosts();
void setDropboxHosts(const DropboxHosts& hosts);

// The base addresses of the other services (scheme and host, no trailing "/").
enum class Endpoint {
    BoxApi,
    BoxUpload,
    BoxAccount,
    GoogleApis,
    GoogleAccounts,
    MicrosoftGraph,
    MicrosoftIdentity,
    CloudKit,
};
std::string endpoint(Endpoint which);
void setEndpoint(Endpoint which, const std::string& base);

// The CloudKit container of the build and its API token.
struct CloudKitContainer {
    std::string container, apiToken;
};
CloudKitContainer cloudKitContainer();
void setCloudKitContainer(const CloudKitContainer& container);

} // namespace CloudServiceSettings
} // namespace Kelvra
