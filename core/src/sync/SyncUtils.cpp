/*
 * Maps a remote type id to the adaptor class and account functions of its service, and runs the
 * account checks. A mutex-guarded table holds one row per kind, and the lookups take a copy of a
 * row through kindOf. The web sign-in services answer an account check directly, while WebDAV and
 * the Wi-Fi client are checked on a detached thread whose answer arrives as a secure notification.
 * Where a row lacks the needed function, the caller gets null, an empty string or a failure answer
 * in JSON.
 */
#include "sync/SyncUtils.h"

#include "notify/NotificationManager.h"
#include "sync/SyncErrorCode.h"
#include "sync/adapter/BoxAdaptor.h"
#include "sync/adapter/DropboxAdaptor.h"
#include "sync/adapter/FolderAdaptor.h"
#include "sync/adapter/GoogleDriveAdaptor.h"
#include "sync/adapter/ICloudAdaptor.h"
#include "sync/adapter/NextCloudAdaptor.h"
#include "sync/adapter/OneDriveBusinessAdaptor.h"
#include "sync/adapter/WebDAVAdaptor.h"
#include "sync/adapter/WlanClientAdaptor.h"
#include "utils/JsonText.h"
#include "utils/Log.h"
#include "utils/SecureString.h"

#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <thread>

namespace Kelvra {
namespace SyncUtils {

namespace {

constexpr const char* kTag = "SyncUtils";
constexpr int kAccountCheckStep = 10;

// Ids that select the class of another id.
int canonicalType(int type)
{
    // Registration and lookup both go through this mapping, so a row registered under a legacy id
    // is found under the current one and the other way round. KindTable can skip it because it
    // files its rows under current ids only.
    if (type == RemoteFolderLegacy)
        return RemoteFolder;
    if (type == RemoteOneDriveBusinessLegacy)
        return RemoteOneDriveBusiness;
    return type;
}

struct KindTable {
    std::mutex mutex;
    std::map<int, RemoteKind> kinds;

    // A row may leave functions empty, as the folder row sets only make. An empty std::function
    // tests false, which is how the lookups notice an operation the service does not offer.
    KindTable()
    {
        kinds[RemoteFolder].make = [] { return std::make_shared<FolderAdaptor>(); };
        kinds[RemoteWLan].make = [] { return std::make_shared<WLANAdaptor>(); };
        kinds[RemoteDropbox] = {[] { return std::make_shared<DropboxAdaptor>(); }, &DropboxAdaptor::getAuthLink,
                                &DropboxAdaptor::getUserInformation};
        kinds[RemoteWebDAV] = {[] { return std::make_shared<WebDAVAdaptor>(); }, nullptr,
                               &WebDAVAdaptor::getUserInformation};
        kinds[RemoteNextCloud].make = [] { return std::make_shared<NextCloudAdaptor>(); };
        kinds[RemoteBox] = {[] { return std::make_shared<BoxAdaptor>(); }, &BoxAdaptor::getAuthLink,
                            &BoxAdaptor::getUserInformation};
        kinds[RemoteGoogleDrive] = {[] { return std::make_shared<GoogleDriveAdaptor>(); },
                                    &GoogleDriveAdaptor::getAuthLink, &GoogleDriveAdaptor::getUserInformation};
        kinds[RemoteOneDriveBusiness] = {[] { return std::make_shared<OneDriveBusinessAdaptor>(); },
                                         &OneDriveBusinessAdaptor::getAuthLink,
                                         &OneDriveBusinessAdaptor::getUserInformation};
        kinds[RemoteICloud] = {[] { return std::make_shared<ICloudAdaptor>(); }, &ICloudAdaptor::getAuthLink,
                               &ICloudAdaptor::getUserInformation};
        kinds[RemoteWlanClient] = {[] { return std::make_shared<WlanClientAdaptor>(); }, nullptr,
                                   &WlanClientAdaptor::getUserInformation};
    }
};

KindTable& table()
{
    static KindTable kinds;
    return kinds;
}

// Returns a copy so that the mutex is free again before the caller runs any of the row's
// functions, however long they take. An unknown id gives a row with all functions empty.
RemoteKind kindOf(int type)
{
    KindTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    const auto found = t.kinds.find(canonicalType(type));
    return found == t.kinds.end() ? RemoteKind() : found->second;
}

// The answer of an account operation that this build cannot make.
std::string missingAdaptorAnswer()
{
    return compactJson({{"result", false}, {"error", "no adaptor for this remote"}, {"error_code", kSyncTaskFailed}});
}

std::string textOf(const nlohmann::json& object, const char* key)
{
    const auto value = object.find(key);
    return value != object.end() && value->is_string() ? value->get<std::string>() : std::string();
}

// Adds a second number beside error_code and leaves that one as it is. An answer whose code is
// absent or not an integer stays unchanged.
void addErrorNumber(nlohmann::json& answer, int type)
{
    const auto code = answer.find("error_code");
    if (code != answer.end() && code->is_number_integer())
        answer["sync_error_code_new"] = makeSyncErrorCode(type, kAccountCheckStep, code->get<int>());
}

std::string checkAnswer(int type, const std::string& webdavJson)
{
    const RemoteKind kind = kindOf(type);
    // getUserInformationForRemoteID starts these checks on a detached thread, and an exception
    // leaving such a thread terminates the process. A throw therefore becomes the same failure
    // answer as a missing function.
    try {
        return kind.userInformation ? kind.userInformation(webdavJson) : missingAdaptorAnswer();
    } catch (const std::exception& e) {
        KLOG(LogDebug, kTag) << "account check failed:" << e.what();
        return missingAdaptorAnswer();
    }
}

void publishSecure(const char* name, const std::string& data, const std::string& vaultUuid)
{
    NotificationManager::instance().notifySecure(name, "sync", SecureString(data.data(), data.size()), vaultUuid);
}

} // namespace

void registerRemoteKind(int type, RemoteKind kind)
{
    KindTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    // Replaces the whole row: registering a kind with only make set also drops the account
    // functions that were there.
    t.kinds[canonicalType(type)] = std::move(kind);
}

bool namesAdaptor(int type)
{
    // The range with its gaps taken out: 6 and 8 pass, while 0, 7 and 15 do not. An id added past
    // RemoteWlanClient needs this bound moved, or createRemote refuses it even with a row
    // registered.
    return type >= RemoteFolderLegacy && type <= RemoteWlanClient && type != 7 &&
           type != RemoteCloudDriveWithoutAdaptor;
}

std::shared_ptr<RemoteAdaptor> createRemote(int type, const std::string& authentication)
{
    KLOG(LogDebug, kTag) << "Kelvra::SyncUtils::createRemote" << type;
    if (!namesAdaptor(type))
        return nullptr;
    const RemoteKind kind = kindOf(type);
    if (!kind.make)
        return nullptr;
    std::shared_ptr<RemoteAdaptor> remote = kind.make();
    if (remote)
        remote->setAuthentication(authentication);
    return remote;
}

std::string getAuthLinkForRemoteID(int type, const nlohmann::json& data)
{
    switch (type) {
    case RemoteDropbox:
    case RemoteICloud:
    case RemoteGoogleDrive:
    case RemoteOneDriveBusinessLegacy:
    case RemoteOneDriveBusiness:
    case RemoteBox: {
        const RemoteKind kind = kindOf(type);
        return kind.authLink ? kind.authLink(data) : std::string();
    }
    default:
        return std::string();
    }
}

std::string getUserInformationForRemoteID(int type, const std::string& request)
{
    switch (type) {
    case RemoteDropbox:
    case RemoteICloud:
    case RemoteGoogleDrive:
    case RemoteOneDriveBusinessLegacy:
    case RemoteOneDriveBusiness:
    case RemoteBox: {
        const RemoteKind kind = kindOf(type);
        return kind.userInformation ? kind.userInformation(request) : missingAdaptorAnswer();
    }
    case RemoteWebDAV:
        // std::thread copies the request, so the check does not depend on the caller's string.
        // Nothing joins the thread; its result comes only through the event.
        std::thread(reportWebDAVAuth, request).detach();
        return "{}";
    case RemoteWlanClient:
        std::thread(reportWifiSyncAuth, request).detach();
        return "{}";
    case RemoteFolderLegacy:
    case RemoteFolder:
    case RemoteWLan:
    case RemoteCloudDriveWithoutAdaptor:
        return std::string();
    default:
        return "{}";
    }
}

std::string webDAVAuthEventData(const std::string& answer)
{
    nlohmann::json parsed = nlohmann::json::parse(answer, nullptr, false);
    if (!parsed.is_object() || !parsed.contains("error_code"))
        return answer;
    addErrorNumber(parsed, RemoteWebDAV);
    return compactJson(parsed);
}

std::string wifiSyncAuthEventData(const std::string& answer, const std::string& vaultUuid,
                                  const std::string& serverUuid, const std::string& serverName)
{
    nlohmann::json parsed = nlohmann::json::parse(answer, nullptr, false);
    // The event must be an object to carry the vault and server fields, so an unreadable answer is
    // replaced by the failure answer.
    if (!parsed.is_object())
        parsed = nlohmann::json::parse(missingAdaptorAnswer());
    parsed["vault_uuid"] = vaultUuid;
    parsed["wifisync_server_uuid"] = serverUuid;
    parsed["wifisync_server_name"] = serverName;
    addErrorNumber(parsed, RemoteWlanClient);
    return compactJson(parsed);
}

void reportWebDAVAuth(const std::string& request)
{
    const nlohmann::json parsed = nlohmann::json::parse(request, nullptr, false);
    // A request that is not an object counts as an empty one: the check still runs, with empty
    // account text, and an event still goes out.
    const nlohmann::json data = parsed.is_object() ? parsed : nlohmann::json::object();
    const std::string answer = checkAnswer(RemoteWebDAV, textOf(data, "webdav_json"));
    publishSecure("webdav_auth", webDAVAuthEventData(answer), textOf(data, "vault_uuid"));
}

void reportWifiSyncAuth(const std::string& request)
{
    const nlohmann::json parsed = nlohmann::json::parse(request, nullptr, false);
    const nlohmann::json data = parsed.is_object() ? parsed : nlohmann::json::object();
    const std::string vaultUuid = textOf(data, "vault_uuid");
    // The key seen at pairing comes beside the account; the sign-in holds the host to it.
    nlohmann::json account = nlohmann::json::parse(textOf(data, "webdav_json"), nullptr, false);
    // A key cannot be set on an array or on the discarded value of a failed parse, so anything but
    // an object starts over as an empty account.
    if (!account.is_object())
        account = nlohmann::json::object();
    const std::string pin = textOf(data, "wifisync_pin");
    if (!pin.empty())
        account["wifisync_pin"] = pin;
    const std::string answer = checkAnswer(RemoteWlanClient, compactJson(account));
    publishSecure("notification_wifisync_auth",
                  wifiSyncAuthEventData(answer, vaultUuid, textOf(data, "wifisync_server_uuid"),
                                        textOf(data, "wifisync_server_name")),
                  vaultUuid);
}

} // namespace SyncUtils
} // namespace Kelvra
