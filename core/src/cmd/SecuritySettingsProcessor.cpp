/*
 * Serves the settings commands on top of the secure settings store and the browser pairing store.
 * Each request passes dispatch, which first requires the settings database to be open, then picks
 * a browser action or leaves the rest to keyAction; the reply object becomes text at the very end.
 * Some writes have a second effect: two particular keys refresh vault caches or switch the favicon
 * service, and removing browsers ends their live sessions.
 */
#include "cmd/SecuritySettingsProcessor.h"

#include "codec/ErrorResult.h"
#include "extension/BrowserSRPStore.h"
#include "extension/ExtensionServer.h"
#include "favicon/FaviconController.h"
#include "settings/SecureSettings.h"
#include "utils/JsonText.h"
#include "vault/VaultManager.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdlib>

namespace Kelvra {

namespace {

constexpr const char* kVault = SecureSettings::kPrimary;
constexpr const char* kHostnameMatchKey = "SP_BROWSER_KEY_MATCH_HOSTNAME_ON_AUTOFILL";
constexpr const char* kFavIconKey = "SP_USE_FAV_URL_ICONS_NEW";

// A missing key and a value that is not text give the same empty text, so the caller cannot tell
// them apart.
std::string textOr(const nlohmann::json& data, const char* key)
{
    const auto it = data.find(key);
    return it != data.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The switch a stored text stands for: its leading decimal number, not 0. A
// text without a number counts as the default (off) instead of failing the
// command after the write, which would report failure for a stored setting.
bool switchedOn(const std::string& value)
{
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise make a good number look out of range.
    errno = 0;
    char* end = nullptr;
    const long long number = std::strtoll(value.c_str(), &end, 10);
    // "1" and "2x" are on; "0", "" and "yes" are off. A number too large for long long comes back
    // as the limit value with ERANGE, and is off as well.
    return end != value.c_str() && errno != ERANGE && number != 0;
}

nlohmann::json getSecuritySettings(const nlohmann::json& data)
{
    const auto keys = data.find("key");
    if (keys == data.end() || !keys->is_array())
        return makeErrorResult("value of 'key' is not a list.", ErrorCode::kFailed);
    // An object keyed by name: a name asked for twice appears once, and an empty list gives an
    // empty object with success.
    nlohmann::json values = nlohmann::json::object();
    for (const auto& key : *keys) {
        const std::string name = key.get<std::string>(); // a non-text key throws: the exception reply
        values[name] = SecureSettings::instance().stringForKey(name, kVault);
    }
    return {{"success", true}, {"value", values}};
}

nlohmann::json rejectedBrowsers()
{
    // The stored info is JSON text and is parsed so that it nests in the reply as JSON; one that
    // does not parse throws and fails the whole list.
    nlohmann::json list = nlohmann::json::array();
    for (const auto& browser : BrowserSRPStore::instance().getFailedBrowsers())
        list.push_back({{"info", nlohmann::json::parse(browser.info)}, {"status", browser.status}});
    return {{"rejected", list}, {"success", true}};
}

nlohmann::json pairedBrowsers()
{
    nlohmann::json list = nlohmann::json::array();
    // The username given here is the value that "delete_paired_browser" expects back.
    for (const auto& browser : BrowserSRPStore::instance().getPairedBrowsers())
        list.push_back({{"info", nlohmann::json::parse(browser.info)}, {"username", browser.username}});
    return {{"paired", list}, {"success", true}};
}

// The name is a username when paired is true and the browser's path otherwise. The store entry
// goes first and sessions end only if that worked, so a failed removal leaves the connection as it
// was.
nlohmann::json forgetBrowser(const std::string& name, bool paired)
{
    auto& store = BrowserSRPStore::instance();
    const bool ok = paired ? store.removeUser(name) : store.clearBrowser(name);
    // A removed pairing or browser keeps no live session: each one is ended at once.
    if (ok && paired)
        ExtensionServer::getInstance().disconnectClient(name);
    else if (ok)
        ExtensionServer::getInstance().disconnectBrowser(name);
    return {{"success", ok}};
}

nlohmann::json keyAction(const std::string& action, const nlohmann::json& data)
{
    const auto keyIt = data.find("key");
    if (keyIt == data.end() || !keyIt->is_string())
        return makeErrorResult("(Key) not found in data.", ErrorCode::kFailed);
    const std::string key = keyIt->get<std::string>();
    const auto value = data.find("value");
    // Only the two set actions need a value, so its absence is judged in their branches and not up
    // here.
    const bool hasValue = value != data.end();
    auto& settings = SecureSettings::instance();
    nlohmann::json reply = nlohmann::json::object();
    bool success = false;
    if (action == "set_string_for_key") {
        if (!hasValue || !value->is_string())
            return makeErrorResult("Value key not exists or is not a string.", ErrorCode::kFailed);
        const std::string text = value->get<std::string>();
        success = settings.setStringForKey(key, text, kVault);
        if (key == kHostnameMatchKey)
            VaultManager::instance().refreshCachesOfOpenVaults(true);
        else if (key == kFavIconKey)
            FaviconController::instance().favIconEnabledChanged(switchedOn(text));
    } else if (action == "set_int_for_key") {
        if (!hasValue || !value->is_number())
            return makeErrorResult("Value key not exists or is not a integer.", ErrorCode::kFailed);
        // Any JSON number is accepted and its fraction dropped: 1.9 is stored as 1.
        const int32_t number = value->get<int32_t>();
        success = settings.setIntForKey(key, number, kVault);
        // The cache keys are hosts or registrable domains by this setting: all are derived again.
        if (success && key == kHostnameMatchKey)
            VaultManager::instance().refreshCachesOfOpenVaults(true);
        // The number form of the same switch: 0 is off and anything else is on, as switchedOn
        // decides for text.
        if (success && key == kFavIconKey)
            FaviconController::instance().favIconEnabledChanged(number != 0);
    } else if (action == "string_for_key") {
        reply["value"] = settings.stringForKey(key, kVault);
        success = true;
    } else if (action == "int_for_key") {
        reply["value"] = settings.intForKey(key, 0, kVault);
        success = true;
    } else if (action == "delete_key") {
        success = settings.deleteKey(key, kVault);
    } else {
        // Leaves at once, so the reply object gathered so far is dropped and only the error result
        // goes out.
        return makeErrorResult("Unknown action for type settings.", ErrorCode::kFailed);
    }
    reply["success"] = success;
    return reply;
}

nlohmann::json dispatch(const std::string& action, const nlohmann::json& data)
{
    // The one test of the database for all actions; the handlers below rely on it and do not
    // repeat it.
    if (!SecureSettings::instance().isOpen())
        return makeErrorResult("Security settings is not opened. Open or Create vault first.", ErrorCode::kFailed);
    if (action == "get_security_settings")
        return getSecuritySettings(data);
    if (action == "get_rejected_browsers")
        return rejectedBrowsers();
    if (action == "get_authorized_browsers")
        return pairedBrowsers();
    if (action == "delete_failed_browser")
        return forgetBrowser(textOr(data, "path"), false);
    if (action == "delete_paired_browser")
        return forgetBrowser(textOr(data, "username"), true);
    if (action == "delete_all_paired_browser") {
        const bool ok = BrowserSRPStore::instance().removeAllUsers();
        // Sessions are cut only after the pairings are gone from the store; a failed removal
        // disconnects nobody.
        if (ok)
            ExtensionServer::getInstance().disconnectAllPaired();
        return {{"success", ok}};
    }
    // Anything not matched above is taken as a key action. keyAction looks at "key" before the
    // action name, so an unknown action without a text "key" is answered with the missing-key
    // error.
    return keyAction(action, data);
}

} // namespace

std::string SecuritySettingsProcessor::processCommand(const std::string& action, const nlohmann::json& data)
{
    return compactJson(dispatch(action, data));
}

} // namespace Kelvra
