/*
 * Judges whether the program at the other end of a local connection is an accepted browser run by
 * the same user. startValidation() goes from the peer's socket to a process id, then to its path
 * and name, its user, its executable file and its extension origin, and stops at the first failure
 * with a bare code. The findings are kept in PeerInfo, where later steps read them, so the order
 * matters. isDifferentUser() runs just the first part of that chain, and isAllowedBrowser()
 * compares a result with stored ones.
 */
#include "extension/BrowserFireWall.h"

#include "extension/ExtensionConfig.h"
#include "extension/PeerInfo.h"
#include "extension/ProcessTable.h"
#include "utils/JsonText.h"
#include "utils/Log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <set>

namespace Kelvra {
namespace BrowserFireWall {

namespace {

constexpr const char* kTag = "Browser-Validator";
constexpr const char* kMozPrefix = "moz-extension://";
constexpr const char* kSystemIssuer = "root";

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string resolvedPath(const std::string& path)
{
    // realpath() follows symbolic links and fails for a path that does not exist, which gives an
    // empty text here.
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

nlohmann::json codeOnly(int code) { return {{"code", code}}; }

// Peer port and the program's end name the peer's socket.
void findProcess(PeerInfo& peer)
{
    // An id already found is kept, so repeated calls do not search again; -1 means not known. The
    // first search takes loopback as the program's end. The second takes the peer's own address,
    // since a machine connecting to its own network address shows it at both ends.
    if (peer.processId != -1)
        return;
    peer.processId = ProcessTable::findSocketOwner(peer.peerAddress, peer.peerPort, "127.0.0.1", peer.serverPort).pid;
    if (peer.processId == -1 && peer.peerAddress != "127.0.0.1")
        peer.processId =
            ProcessTable::findSocketOwner(peer.peerAddress, peer.peerPort, peer.peerAddress, peer.serverPort).pid;
}

void inspectProcess(PeerInfo& peer)
{
    // Needs a process id, so both callers return first when it is still -1.
    peer.processPath = ProcessTable::imagePath(peer.processId);
    peer.processName = ProcessTable::name(peer.processId);
    KLOG(LogDebug, kTag) << "Connecting extension path:" << peer.processPath << "name:" << peer.processName;
}

// Process names of the browser table on this platform.
const std::set<std::string>& namesOf(const char* browser)
{
    static const std::map<std::string, std::set<std::string>> names{
        {"chrome", {"chrome", "google-chrome", "google-chrome-stable", "chromium", "chromium-browser"}},
        {"firefox", {"firefox", "firefox-esr", "firefox-bin"}},
        {"msedge", {"msedge", "microsoft-edge"}},
        {"opera", {"opera"}},
        {"vivaldi", {"vivaldi", "vivaldi-bin"}},
        {"brave", {"brave", "brave-browser"}},
    };
    // at() throws for a key outside the table, so callers may pass only the keys listed above.
    return names.at(browser);
}

} // namespace

bool isKnownExtensionOrigin(const std::string& origin)
{
    // Firefox gives each installation its own random host part, so only the scheme can be
    // compared.
    if (startsWith(origin, kMozPrefix))
        return true;
    const ExtensionOrigins& o = extensionOrigins();
    for (const std::string& known : knownExtensionOriginList()) {
        // The capitalised Safari origin is passed over, so it is not accepted even when the list
        // holds it.
        if (known != o.safariCapitalised && origin == known)
            return true;
    }
    return false;
}

bool isAllowedBrowser(const nlohmann::json& result, const std::vector<std::string>& allowedInfos)
{
    const auto mine = result.find("certificates");
    // Only the certificates are compared, as compact text; the process name and the code play no
    // part. For results of readCodeSignature() this means the same resolved executable path.
    const std::string mineText = compactJson(mine != result.end() ? *mine : nlohmann::json());
    for (const std::string& info : allowedInfos) {
        // With exceptions switched off, text that is not JSON gives a discarded value, which is no
        // object and is skipped.
        const nlohmann::json parsed = nlohmann::json::parse(info, nullptr, false);
        if (!parsed.is_object())
            continue;
        const auto theirs = parsed.find("certificates");
        if (compactJson(theirs != parsed.end() ? *theirs : nlohmann::json()) == mineText)
            return true;
    }
    return false;
}

bool isSystemExecutable(const std::string& path, int64_t ownerUid, uint32_t mode)
{
    // For a regular file owned by root, permissions 0755 pass while 0775 fail on the group write
    // bit.
    if (ownerUid != 0 || (mode & (S_IWGRP | S_IWOTH)) != 0 || !S_ISREG(mode))
        return false;
    // The closing slash matters: "/usr2/tool" does not start with "/usr/".
    for (const char* root : {"/usr/", "/opt/", "/snap/", "/var/lib/flatpak/"}) {
        if (startsWith(path, root))
            return true;
    }
    return false;
}

nlohmann::json readCodeSignature(const std::string& path)
{
    // Owner, mode and location are those of the link's target, so a link in /usr/bin that leads
    // into a home folder yields no signature. "issuedTo" holds the resolved path, "path" the one
    // passed in.
    const std::string resolved = resolvedPath(path);
    struct stat status {};
    if (resolved.empty() || stat(resolved.c_str(), &status) != 0 ||
        !isSystemExecutable(resolved, static_cast<int64_t>(status.st_uid), status.st_mode))
        return nlohmann::json::object();
    return {{"certificates", nlohmann::json::array({{{"issuedBy", kSystemIssuer}, {"issuedTo", resolved}}})},
            {"path", path}};
}

bool verifyBrowserSignature(const nlohmann::json& result, const std::string& origin)
{
    const auto certificates = result.find("certificates");
    if (certificates == result.end() || !certificates->is_array() || certificates->empty())
        return false;
    const auto processName = result.find("process_name");
    // A missing or non-text name becomes empty, which is in none of the name sets, so the result
    // is false.
    const std::string name =
        processName != result.end() && processName->is_string() ? processName->get<std::string>() : std::string();
    const ExtensionOrigins& o = extensionOrigins();
    const auto any = [&origin](std::initializer_list<std::string> origins) {
        return std::find(origins.begin(), origins.end(), origin) != origins.end();
    };
    const bool moz = startsWith(origin, kMozPrefix);
    if (namesOf("chrome").count(name) && any({o.chrome[0], o.chrome[1]}))
        return true;
    // This branch settles every moz-extension origin, with true only for a Firefox process name.
    // Without the early return, such an origin would reach the Vivaldi and Brave test below, where
    // isKnownExtensionOrigin() accepts it by its prefix.
    if ((namesOf("firefox").count(name) &&
         any({o.jetpack, "moz-extension://jid1-wq8kd3xr5mhybc-at-jetpack", o.firefox, o.firefoxBeta})) ||
        moz)
        return namesOf("firefox").count(name) > 0;
    if (namesOf("msedge").count(name) && any({o.chrome[3], o.chrome[4], o.chrome[0], o.chrome[1]}))
        return true;
    if (namesOf("opera").count(name) && any({o.chrome[2], o.chrome[0]}))
        return true;
    if ((namesOf("vivaldi").count(name) || namesOf("brave").count(name)) && isKnownExtensionOrigin(origin))
        return true;
    return false;
}

bool isSameSession(int32_t pid)
{
    int64_t realUid = -1;
    int64_t effectiveUid = -1;
    if (!ProcessTable::uids(pid, &realUid, &effectiveUid)) {
        KLOG(LogDebug, kTag) << "Unable to get extension user session id";
        return false;
    }
    const int64_t mine = static_cast<int64_t>(getuid());
    // Both ids must match: a set-user-ID program started by this user has the same real id but
    // another effective one.
    if (realUid != mine || effectiveUid != mine) {
        KLOG(LogDebug, kTag) << "Current userid:" << mine << "Extension userid:" << realUid;
        return false;
    }
    return true;
}

nlohmann::json startValidation(PeerInfo& peer)
{
    findProcess(peer);
    if (peer.processId == -1)
        return codeOnly(NoProcess);
    inspectProcess(peer);
    if (!isSameSession(peer.processId)) {
        KLOG(LogDebug, kTag) << "Different User";
        return codeOnly(OtherSession);
    }
    nlohmann::json signature = readCodeSignature(peer.processPath);
    // Must come before the name is added, as that would make an empty signature look filled.
    if (signature.empty())
        return codeOnly(NoSignature);
    signature["process_name"] = peer.processName;
    KLOG(LogDebug, kTag) << "Process origin:" << peer.origin;
    if (!isKnownExtensionOrigin(peer.origin))
        return codeOnly(UnknownOrigin);
    // Stored before the final verdict, so it is set for NotVerified too. Unlike the result below,
    // it includes the path.
    peer.codeSignature = compactJson(signature);
    KLOG(LogDebug, kTag) << "Process code sign info:" << peer.codeSignature;
    nlohmann::json result{{"certificates", signature["certificates"]}, {"process_name", peer.processName}};
    result["code"] = verifyBrowserSignature(result, peer.origin) ? Verified : NotVerified;
    return result;
}

bool isDifferentUser(PeerInfo& peer)
{
    findProcess(peer);
    // An unknown process counts as a different user.
    if (peer.processId == -1)
        return true;
    inspectProcess(peer);
    return !isSameSession(peer.processId);
}

} // namespace BrowserFireWall
} // namespace Kelvra
