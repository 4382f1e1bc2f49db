/*
 * Keeps one process-wide table of client settings, service addresses and the CloudKit container,
 * filled with the build's values. The getters and setters reach it through settings() and copy
 * values in or out under its one mutex, so a caller holds no reference into the table and sees a
 * later change only by asking again. signInClient() builds on this: it takes the stored client and
 * lays the request's own values over it.
 */
#include "sync/adapter/CloudServiceSettings.h"

#include "sync/adapter/JsonFields.h"
#include "sync/adapter/RemoteAdaptor.h"

#include <nlohmann/json.hpp>

#include <map>
#include <mutex>

// The values come from the build (CMake cache variables KELVRA_DROPBOX_* and
// KELVRA_CLOUD_REDIRECT_LINK, and the endpoints and clients of the other services).

namespace Kelvra {
namespace CloudServiceSettings {

namespace {

struct Settings {
    // Guards all the members below. It is not recursive, so code that holds it must not call
    // another accessor of this namespace.
    std::mutex mutex;
    std::map<int, Client> clients{
        {RemoteDropbox, {KELVRA_DROPBOX_CLIENT_ID, KELVRA_DROPBOX_CLIENT_SECRET, KELVRA_CLOUD_REDIRECT_LINK}},
        {RemoteBox, {KELVRA_BOX_CLIENT_ID, KELVRA_BOX_CLIENT_SECRET, KELVRA_CLOUD_REDIRECT_LINK}},
        {RemoteGoogleDrive, {KELVRA_GOOGLE_CLIENT_ID, KELVRA_GOOGLE_CLIENT_SECRET, KELVRA_CLOUD_REDIRECT_LINK}},
        {RemoteOneDriveBusiness,
         {KELVRA_ONEDRIVE_CLIENT_ID, KELVRA_ONEDRIVE_CLIENT_SECRET, KELVRA_CLOUD_REDIRECT_LINK}}};
    DropboxHosts dropbox{KELVRA_DROPBOX_API_HOST, KELVRA_DROPBOX_CONTENT_HOST, KELVRA_DROPBOX_WEB_HOST};
    std::map<Endpoint, std::string> endpoints{{Endpoint::BoxApi, KELVRA_BOX_API_HOST},
                                              {Endpoint::BoxUpload, KELVRA_BOX_UPLOAD_HOST},
                                              {Endpoint::BoxAccount, KELVRA_BOX_ACCOUNT_HOST},
                                              {Endpoint::GoogleApis, KELVRA_GOOGLE_APIS_HOST},
                                              {Endpoint::GoogleAccounts, KELVRA_GOOGLE_ACCOUNTS_HOST},
                                              {Endpoint::MicrosoftGraph, KELVRA_MICROSOFT_GRAPH_HOST},
                                              {Endpoint::MicrosoftIdentity, KELVRA_MICROSOFT_IDENTITY_HOST},
                                              {Endpoint::CloudKit, KELVRA_CLOUDKIT_HOST}};
    CloudKitContainer cloudKit{KELVRA_CLOUDKIT_CONTAINER, KELVRA_CLOUDKIT_API_TOKEN};
};

Settings& settings()
{
    // Built on the first call, which C++ makes thread-safe, so use from another file's static
    // initialiser finds it ready.
    static Settings instance;
    return instance;
}

} // namespace

Client builtInClient(int remoteType)
{
    Settings& s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    const auto found = s.clients.find(remoteType);
    // A remote type without an entry gives a Client of three empty texts, not an error.
    return found == s.clients.end() ? Client() : found->second;
}

// Takes no lock of its own, since builtInClient() locks and returns a copy.
Client signInClient(int remoteType, const nlohmann::json& request)
{
    Client client = builtInClient(remoteType);
    const std::string id = JsonFields::text(request, "cloud_client_id");
    if (!id.empty()) {
        client.clientId = id;
        // Id and secret change together: a request with the id "abc" and no secret must not be
        // paired with the build's secret. A secret sent without an id is ignored.
        client.clientSecret = JsonFields::text(request, "cloud_client_sceret");
    }
    const std::string redirect = JsonFields::text(request, "cloud_redirect_link");
    if (!redirect.empty())
        client.redirectLink = redirect;
    return client;
}

void setBuiltInClient(int remoteType, const Client& client)
{
    Settings& s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Adds the entry when the type has none yet.
    s.clients[remoteType] = client;
}

DropboxHosts dropboxHosts()
{
    Settings& s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.dropbox;
}

void setDropboxHosts(const DropboxHosts& hosts)
{
    Settings& s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.dropbox = hosts;
}

std::string endpoint(Endpoint which)
{
    Settings& s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    // operator[] would insert an empty address for a missing key, so a new Endpoint value needs
    // its entry in the table above.
    return s.endpoints[which];
}

void setEndpoint(Endpoint which, const std::string& base)
{
    Settings& s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.endpoints[which] = base;
}

CloudKitContainer cloudKitContainer()
{
    Settings& s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.cloudKit;
}

void setCloudKitContainer(const CloudKitContainer& container)
{
    Settings& s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.cloudKit = container;
}

} // namespace CloudServiceSettings
} // namespace Kelvra
