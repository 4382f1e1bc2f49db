#include "sync/adapter/CloudServiceSettings.h"

#include "sync/adapter/RemoteAdaptor.h"

#include <map>
#include <mutex>

// The values come from the build (CMake cache variables KELVRA_DROPBOX_* and
// KELVRA_CLOUD_REDIRECT_LINK).

namespace Kelvra {
namespace CloudServiceSettings {

namespace {

struct Settings {
    std::mutex mutex;
    std::map<int, Client> clients{
        {RemoteDropbox, {KELVRA_DROPBOX_CLIENT_ID, KELVRA_DROPBOX_CLIENT_SECRET, KELVRA_CLOUD_REDIRECT_LINK}}};
    DropboxHosts dropbox{KELVRA_DROPBOX_API_HOST, KELVRA_DROPBOX_CONTENT_HOST, KELVRA_DROPBOX_WEB_HOST};
};

Settings& settings()
{
    static Settings instance;
    return instance;
}

} // namespace

Client builtInClient(int remoteType)
{
    Settings& s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    const auto found = s.clients.find(remoteType);
    return found == s.clients.end() ? Client() : found->second;
}

void setBuiltInClient(int remoteType, const Client& client)
{
    Settings& s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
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

} // namespace CloudServiceSettings
} // namespace Kelvra
