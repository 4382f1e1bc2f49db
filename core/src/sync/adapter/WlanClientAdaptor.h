#pragma once

#include "sync/adapter/WebDAVAdaptor.h"

#include <string>

// The remote of a vault that syncs with another device of the local network: that device's
// WebDAV endpoint, used exactly like a WebDAV account, but only ever with the public key the
// device showed when it was paired ("wifisync_pin" of the sign-in record).
class WlanClientAdaptor : public Kelvra::WebDAVAdaptor {
public:
    int getRemoteType() const override { return Kelvra::RemoteWlanClient; }
    std::string getRemoteName() const override { return "wlanclient"; }
    // A record without a pin leaves the adaptor without a connection: nothing is sent.
    void setAuthentication(const std::string& record) override;

    // The WebDAV sign-in of the host's endpoint, answered as a WLAN-client record. The request's
    // "wifisync_pin" is the key seen at pairing; without one the key the host shows now is taken.
    // Only https addresses are accepted: a plain connection cannot be held to a key.
    static std::string getUserInformation(const std::string& request);
};
