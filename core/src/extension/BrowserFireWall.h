#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace Kelvra {

struct PeerInfo;

// Whether the process behind an extension connection is a browser of the
// same user carrying a known extension. On Linux the "signature" of a browser
// is that its executable is a system file: owned by root, writable by no one
// else, under /usr, /opt, /snap or /var/lib/flatpak.
namespace BrowserFireWall {

enum ValidationCode : int {
    NoProcess = 1,
    UnknownOrigin = 2,
    NoSignature = 3,
    OtherSession = 4,
    Verified = 6,
    NotVerified = 7,
};

// {"certificates","code","process_name"} for codes 6 and 7, else {"code"}.
nlohmann::json startValidation(PeerInfo& peer);
// True when no process owns the peer's socket or it runs for another user.
bool isDifferentUser(PeerInfo& peer);
bool isKnownExtensionOrigin(const std::string& origin);
// True when some allowed browser's info carries the same "certificates" text.
bool isAllowedBrowser(const nlohmann::json& result, const std::vector<std::string>& allowedInfos);

// {"certificates":[{"issuedBy","issuedTo"}],"path"} for a verified executable, else {}.
nlohmann::json readCodeSignature(const std::string& path);
// The rule behind readCodeSignature on the file's resolved path and its status.
bool isSystemExecutable(const std::string& resolvedPath, int64_t ownerUid, uint32_t mode);
// Browser, origin and "signer" of a validation result against the browser table.
bool verifyBrowserSignature(const nlohmann::json& result, const std::string& origin);
bool isSameSession(int32_t pid);

} // namespace BrowserFireWall
} // namespace Kelvra
