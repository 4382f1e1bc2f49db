#pragma once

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

DropboxHosts dropboxHosts();
void setDropboxHosts(const DropboxHosts& hosts);

} // namespace CloudServiceSettings
} // namespace Kelvra
