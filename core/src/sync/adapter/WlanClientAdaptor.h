#pragma once

#include "sync/adapter/WebDAVAdaptor.h"

#include <string>

// The remote of a vault that syncs with another device of the local network: that device's
// WebDAV endpoint, used exactly like a WebDAV account.
class WlanClientAdaptor : public Kelvra::WebDAVAdaptor {
public:
    int getRemoteType() const override { return Kelvra::RemoteWlanClient; }
    std::string getRemoteName() const override { return "wlanclient"; }

    // The WebDAV sign-in of the host's endpoint, answered as a WLAN-client record.
    static std::string getUserInformation(const std::string& request);
};
