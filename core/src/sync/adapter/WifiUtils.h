#pragma once

#include <string>

namespace Kelvra {

// The vault list of another device of the local network (the WLAN host).
namespace WifiUtils {

// The host's answer text, or "{}" when the request failed. The host's public key must be the
// one pinned ("sha256//" and the base64 SHA-256 of its key); an empty pin takes the key the
// host shows now, which `seenPin` then reports so that it can be shown and kept.
std::string getWifiSyncedVaults(const std::string& address, const std::string& pin = {},
                                std::string* seenPin = nullptr);

// The pin of the public key that a TLS server on `address` shows; empty when none answered
// within a few seconds.
std::string peerKeyPin(const std::string& address);

// A peer is reached over https only: "host:port" gets the scheme, an https address stays, and
// any other scheme gives "".
std::string peerUrl(const std::string& address);

// Host and port of a peer address ("https://", "host:port", "[v6]:port"), port "443" when none
// is given; both empty when the address names no host.
struct HostPort {
    std::string host;
    std::string port;
};
HostPort hostAndPort(const std::string& address);

} // namespace WifiUtils
} // namespace Kelvra
