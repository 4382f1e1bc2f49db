// Captured logins: the save and update offers, the duplicate check and the never-save list.
#include "extension/ExtensionCommandProcessor.h"

#include "codec/Parser.h"
#include "extension/ChannelSettings.h"
#include "extension/CommandPayload.h"
#include "extension/ExtensionClient.h"
#include "extension/ExtensionMessage.h"
#include "extension/ExtensionServer.h"
#include "extension/ExtensionUtils.h"
#include "notify/NotificationManager.h"
#include "records/Item.h"
#include "records/TemplateCatalog.h"
#include "utils/Clock.h"
#include "utils/JsonText.h"
#include "utils/Log.h"
#include "utils/Utility.h"
#include "utils/Uuid.h"
#include "vault/LoginCacheManager.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

namespace Kelvra {

namespace {

constexpr const char* kTag = "ExtensionCommandProcessor";
constexpr int kOpen = 3;

// Callers dereference the result without a null test, so this must go on returning an object even
// for empty text.
std::unique_ptr<SecureString> secureText(const nlohmann::json& object, const char* key)
{
    return makeSecureString(CommandPayload::text(object, key).c_str());
}

// The login name of a capture: user_name, else email, else username.
std::unique_ptr<SecureString> captureLoginName(const nlohmann::json& secure)
{
    for (const char* key : {"user_name", "email", "username"}) {
        auto value = secureText(secure, key);
        if (!value->empty())
            return value;
    }
    return makeSecureString("");
}

// The first live field of the type that is still empty takes the value; its uid, or -1.
int32_t setFirstEmpty(Item& item, const std::string& type, const std::string& value, int64_t time)
{
    // Sorting makes "first" mean the field's order in the item rather than its place in the list.
    // It also leaves the item's field list sorted.
    item.sortFieldsByOrder();
    for (auto& field : item.fields) {
        if (field->type != type || field->deleted || !field->value->empty())
            continue;
        // Only an empty field gets here, so a value placed earlier is never overwritten. A second
        // value of the same type needs another empty field or ends with -1.
        field->value->assign(value.data(), value.size());
        field->updatedAt = field->valueUpdatedAt = time;
        field->changed = true;
        item.fieldUpdatedAt = time;
        return field->uid;
    }
    return -1;
}

// Once the item holds the value, the form field keeps only the uid that points to it, so the typed
// text is not stored a second time in the form data. With -1 the form field stays as captured.
void markPlaced(nlohmann::json& webField, int32_t uid)
{
    if (uid == -1)
        return;
    webField["item_field_uid"] = uid;
    webField.erase("htmlValue");
}

bool appOpen() { return ExtensionServer::getInstance().applicationState() == kOpen; }

} // namespace

bool ExtensionCommandProcessor::check_if_domain_excluded(const std::string& host, bool matchHostname) const
{
    // processNeverSaveUrl joins entries with a comma even when the list was empty, so
    // ",shop.example" is a normal list. Its empty first entry has to be skipped.
    for (const auto& entry :
         Utility::splitAny(ChannelSettings::primaryText(ExtensionWords::kAutosaveExclusionList), ","))
        if (!entry.empty() && ExtensionUtils::isExcludedDomainMatch(entry, host, matchHostname))
            return true;
    return false;
}

// Finds the address a capture belongs to, and sets host and excluded on every path. The frame's
// address comes before the page's, and the location of the first form, if it has one, replaces
// both.
std::string ExtensionCommandProcessor::captureAddress(const nlohmann::json& payload, std::string& host,
                                                      bool& excluded) const
{
    const bool hostname = ChannelSettings::matchHostname();
    std::string address = CommandPayload::text(payload, ExtensionWords::kIframeUrl);
    if (address.empty())
        address = CommandPayload::text(payload, ExtensionWords::kUrl);
    host = ChannelSettings::pageHost(address);
    excluded = check_if_domain_excluded(host, hostname);
    // Leaving here makes an exclusion of the page final: the form's own location cannot lift it.
    if (excluded)
        return address;
    const auto forms = payload.find(ExtensionWords::kWebform);
    if (forms != payload.end() && forms->is_array() && !forms->empty() && forms->front().is_object()) {
        const std::string location = CommandPayload::text(forms->front(), ExtensionWords::kLocation);
        if (!location.empty()) {
            address = location;
            host = ChannelSettings::pageHost(address);
            // The host has changed, so the list is asked again. A capture is therefore dropped
            // when either the page or the form's location is excluded.
            excluded = check_if_domain_excluded(host, hostname);
        }
    }
    return address;
}

// One vault answering 2 for this host, name and password is enough. An answer of 1 does not count
// here, so such a capture still leads to an offer.
bool ExtensionCommandProcessor::loginAlreadySaved(const nlohmann::json& payload, const std::string& host) const
{
    const nlohmann::json secure = CommandPayload::object(payload, ExtensionWords::kSecureData);
    const auto name = captureLoginName(secure);
    const auto password = secureText(secure, "password");
    for (const auto& vault : lookupVaults(false))
        if (vault->loginCache()->checkCredentials(host, *name, *password) == 2)
            return true;
    return false;
}

// Reduces the answers of the vaults to one status: 2 ends the search at once, 1 is remembered, and
// otherwise it is 0. Answers 0, 1, 0 give 1, and answers 1, 2 give 2.
int32_t ExtensionCommandProcessor::loginExistsStatus(const nlohmann::json& payload, const std::string& host) const
{
    const nlohmann::json secure = CommandPayload::object(payload, ExtensionWords::kSecureData);
    // A capture with none of these keys gets the same status as a login that is already stored.
    // The test is for the keys alone, so keys with empty values still go to the vaults.
    if (!secure.contains("username") && !secure.contains("user_name") && !secure.contains("email") &&
        !secure.contains("password"))
        return 2;
    const auto name = captureLoginName(secure);
    const auto password = secureText(secure, "password");
    int32_t status = 0;
    for (const auto& vault : lookupVaults(false)) {
        const int32_t answer = vault->loginCache()->checkCredentials(host, *name, *password);
        if (answer == 2)
            return 2;
        if (answer == 1)
            status = 1;
    }
    return status;
}

bool ExtensionCommandProcessor::oldPasswordExists(const nlohmann::json& payload, const std::string& host) const
{
    const auto old = secureText(CommandPayload::object(payload, ExtensionWords::kSecureData), "oldPassword");
    // Without this, a form that sent no old password would be looked up with an empty one.
    if (old->empty())
        return false;
    for (const auto& vault : lookupVaults(false))
        if (vault->loginCache()->hasPassword(host, *old))
            return true;
    return false;
}

// Sorts a capture into the login or the password route. Each path returns an empty string; what
// comes of the capture travels to the assistant through notifyHelperUI. A manual save passes over
// the autosave setting and the duplicate test, but an excluded host stops it too.
std::string ExtensionCommandProcessor::processSaveCommand(ExtensionClient& client, const nlohmann::json& payload)
{
    const bool manual = CommandPayload::flag(payload, ExtensionWords::kIsManual);
    if (ChannelSettings::primaryInt(ExtensionWords::kAutosaveNewLogin, 1) == 0 && !manual)
        return {};
    const auto type = payload.find(ExtensionWords::kType);
    if (type == payload.end() || !type->is_string())
        return {};
    std::string host;
    bool excluded = false;
    const std::string address = captureAddress(payload, host, excluded);
    KLOG(LogDebug, kTag) << "Kelvra::ExtensionCommandProcessor::processSaveCommand domain:" << host
                         << "excluded:" << excluded;
    if (excluded)
        return {};
    if (*type == ExtensionWords::kUpdateLogin) {
        // This test stands before the unlock request, so a login that is already stored does not
        // make the assistant ask for an unlock.
        if (!manual && loginAlreadySaved(payload, host))
            return {};
        if (!appOpen()) {
            // The capture is put aside with the client before the assistant is asked, so it is
            // already held when the unlock answer arrives.
            client.holdSave(ExtensionWords::kSaveItem, payload);
            NotificationManager::instance().notifyHelperUI(
                ExtensionWords::kRequestFirstUnlock,
                compactJson({{ExtensionWords::kReason, ExtensionWords::kUnlockForSaveUpdate}}), client.connectionId());
            return {};
        }
        return processSaveItemUpdateLogin(payload, address, host, client.connectionId());
    }
    if (*type == ExtensionWords::kUpdatePassword)
        return processUpdatePassword(payload, address, host, client.connectionId());
    return {};
}

// Builds a new login in memory from the capture and returns its JSON for the assistant to show;
// nothing is stored here. Null means the template or the primary vault is missing. The metas in
// sameSite serve only to keep the title distinct.
nlohmann::json ExtensionCommandProcessor::preparedLoginItem(const nlohmann::json& payload, const std::string& address,
                                                            const nlohmann::json& sameSite) const
{
    const auto shape = TemplateCatalog::instance().getTemplate("login.default");
    const auto primary = VaultManager::instance().getPrimaryVault();
    if (!shape || !primary)
        return nullptr;
    const int64_t now = currentTimeSeconds();
    Item item(*shape, newUuidString(), primary->getUUID());
    item.setTitle(ExtensionUtils::title_from_url(address));
    item.clearFieldLabels();
    setFirstEmpty(item, "url", address, now);
    const nlohmann::json secure = CommandPayload::object(payload, ExtensionWords::kSecureData);
    nlohmann::json form;
    const auto forms = payload.find(ExtensionWords::kWebform);
    if (forms != payload.end() && forms->is_array() && !forms->empty() && forms->front().is_object()) {
        form = forms->front();
        // This rewrites the local copy of the form: placed fields lose their text and gain a uid.
        // It must run before the form is put into "form_data" below. The payload itself is left as
        // it came.
        applyCapturedWebform(form, secure, item);
    } else {
        // Without a form the typed names still belong to the login.
        std::string userName = CommandPayload::text(secure, "user_name");
        if (userName.empty())
            userName = CommandPayload::text(secure, "username");
        const std::string email = CommandPayload::text(secure, "email");
        if (!userName.empty())
            setFirstEmpty(item, "username", userName, now);
        if (!email.empty())
            setFirstEmpty(item, "email", email, now);
        setFirstEmpty(item, "password", CommandPayload::text(secure, "password"), now);
    }
    ItemJsonOptions options;
    options.vaultUuid = primary->getUUID();
    nlohmann::json json = Parser::itemMetaWithAuditToJSON(item, options);
    // The form goes in as an array of one, the same shape that update_webform_in_item stores and
    // reads back.
    if (!form.is_null())
        json["form_data"] = nlohmann::json::array({form});
    // A title that a login of the same site already has gets a number.
    const std::string title = json.value("title", "");
    if (!sameSite.empty() && !title.empty()) {
        std::vector<std::string> titles;
        for (const auto& meta : sameSite)
            titles.push_back(meta.value("title", ""));
        std::string candidate = title;
        // Counts up until the title is free: with "shop" and "shop (1)" taken, the new login
        // becomes "shop (2)". The list of titles is finite, so the loop ends.
        for (int n = 1; ExtensionUtils::containsText(titles, candidate); ++n)
            candidate = title + " (" + std::to_string(n) + ")";
        json["title"] = candidate;
    }
    return json;
}

// Makes the offer to the assistant: a plain save, or a choice between saving and updating when
// logins with the same name exist. processUpdatePassword also ends here when it has no item to
// update.
std::string ExtensionCommandProcessor::processSaveItemUpdateLogin(const nlohmann::json& payload,
                                                                  const std::string& address, const std::string& host,
                                                                  const std::string& clientUuid)
{
    const nlohmann::json secure = CommandPayload::object(payload, ExtensionWords::kSecureData);
    if (secure.empty())
        return {};
    const auto name = captureLoginName(secure);
    const auto password = secureText(secure, "password");
    // Login captures were already tested in processSaveCommand, but those coming from
    // processUpdatePassword were not, so the test is needed here as well.
    if (!CommandPayload::flag(payload, ExtensionWords::kIsManual))
        for (const auto& vault : lookupVaults(false))
            if (vault->loginCache()->checkCredentials(host, *name, *password) == 2)
                return {};
    // This too matters for the password route, which arrives without the open test of
    // processSaveCommand. Such a capture is dropped, not held.
    if (!appOpen())
        return {};
    // The two searches serve different ends: the first, by login name, decides which offer is made
    // and lists the items to update; the second, without a name, only supplies titles for the
    // numbering.
    const nlohmann::json sameLogin = get_matching_item_metas(host, *name, false);
    const nlohmann::json sameSite = get_matching_item_metas(host, SecureString(), true);
    nlohmann::json item = preparedLoginItem(payload, address, sameSite);
    if (item.is_null())
        return {};
    // The whole capture goes along under "payload", the key under which updateFromCapture looks
    // for it in the assistant's answer.
    nlohmann::json data = {{"payload", payload}, {"item", std::move(item)}};
    const char* name_ = "save_item";
    if (!sameLogin.empty()) {
        data["match_items"] = sameLogin;
        data["domain"] = host;
        name_ = "save_update_item";
    }
    NotificationManager::instance().notifyHelperUI(name_, compactJson(data), clientUuid);
    return {};
}

// Offers a password change for the logins of the host. When the capture names no item, or the host
// has no logins, it falls back to the save offer.
std::string ExtensionCommandProcessor::processUpdatePassword(const nlohmann::json& payload, const std::string& address,
                                                             const std::string& host, const std::string& clientUuid)
{
    const nlohmann::json secure = CommandPayload::object(payload, ExtensionWords::kSecureData);
    if (secure.empty())
        return {};
    // Only the presence of the uuid counts here. Its value does not narrow the search, and the
    // assistant receives every match to choose from.
    const auto itemUuid = secure.find("item_uuid");
    if (itemUuid == secure.end() || itemUuid->is_null())
        return processSaveItemUpdateLogin(payload, address, host, clientUuid);
    // Either password is enough to go on; with both empty there is nothing to offer.
    if (CommandPayload::text(secure, "newPassword").empty() && CommandPayload::text(secure, "password").empty())
        return {};
    const nlohmann::json matches = get_matching_item_metas(host, SecureString(), false);
    if (matches.empty())
        return processSaveItemUpdateLogin(payload, address, host, clientUuid);
    NotificationManager::instance().notifyHelperUI(
        "update_password", compactJson({{"url", address}, {"match_items", matches}, {"secure_data", secure}}),
        clientUuid);
    return {};
}

// Answers the extension's question whether a capture is worth offering. With autosave off the
// answer holds only "auto_save"; "exists_status" is present only for a host that is not excluded
// and one of the two known types. It is 0, 1 or 2 for a login, and 0 or 1 for a password.
std::string ExtensionCommandProcessor::processCheckDuplicate(ExtensionClient& client, const nlohmann::json& payload)
{
    nlohmann::json result;
    if (ChannelSettings::primaryInt(ExtensionWords::kAutosaveNewLogin, 1) == 0) {
        result["auto_save"] = false;
    } else {
        result["auto_save"] = true;
        const auto type = payload.find(ExtensionWords::kType);
        // A payload without a text type gets no answer at all, because this return comes before
        // sendMessage.
        if (type == payload.end() || !type->is_string())
            return {};
        std::string host;
        bool excluded = false;
        // The address is not needed; the call is made for the host and the exclusion it sets.
        captureAddress(payload, host, excluded);
        result["excluded"] = excluded;
        if (!excluded && *type == ExtensionWords::kUpdateLogin)
            result["exists_status"] = loginExistsStatus(payload, host);
        else if (!excluded && *type == ExtensionWords::kUpdatePassword)
            result["exists_status"] = oldPasswordExists(payload, host) ? 1 : 0;
    }
    client.sendMessage(ExtensionWords::kCheckDuplicateResult, result);
    return {};
}

std::string ExtensionCommandProcessor::processNeverSaveUrl(ExtensionClient&, const nlohmann::json& payload)
{
    const std::string host = ChannelSettings::pageHost(CommandPayload::text(payload, ExtensionWords::kUrl));
    // An address without a host would add only a comma to the list.
    if (host.empty())
        return {};
    const std::string list = ChannelSettings::primaryText(ExtensionWords::kAutosaveExclusionList);
    // The host is appended without looking for it first: "a.example" becomes
    // "a.example,b.example", and an empty list becomes ",b.example". check_if_domain_excluded
    // copes with both the empty entry and repeats.
    if (!ChannelSettings::setPrimaryText(ExtensionWords::kAutosaveExclusionList, list + "," + host)) {
        KLOG(LogDebug, kTag) << "the exclusion list was not stored";
    }
    return {};
}

// Works in two passes: first the form's fields are placed into the item one by one, then the typed
// name and email that no field brought in are placed. The form is changed in place, so the caller
// gets it back with uids in place of the placed values.
void ExtensionCommandProcessor::applyCapturedWebform(nlohmann::json& webform, const nlohmann::json& secureData,
                                                     Item& item)
{
    const std::string userName = CommandPayload::text(secureData, "user_name");
    const std::string email = CommandPayload::text(secureData, "email");
    const std::string password = CommandPayload::text(secureData, "password");
    const int64_t now = currentTimeSeconds();
    bool userPlaced = false;
    bool emailPlaced = false;
    const auto fields = webform.find("fields");
    if (fields != webform.end() && fields->is_array()) {
        for (auto& field : *fields) {
            if (!field.is_object())
                continue;
            const std::string kind = CommandPayload::text(field, "kelvraType");
            const std::string value = CommandPayload::text(field, "htmlValue");
            int32_t uid = -1;
            if (kind == "username" && !value.empty()) {
                uid = setFirstEmpty(item, "username", value, now);
                // Placed means that the field held the very name of the capture. If the form says
                // "ann" and the capture "bob", "ann" takes the first empty field and "bob" is
                // tried again after the loop, where it needs another empty one.
                userPlaced = userPlaced || (uid != -1 && value == userName);
            } else if (kind == "email" && !value.empty()) {
                uid = setFirstEmpty(item, "email", value, now);
                emailPlaced = emailPlaced || (uid != -1 && value == email);
            } else if (kind == "password" && !password.empty()) {
                // The value comes from the secure data, not from the field's own text. A further
                // password field finds no empty slot unless the item has a second one, and then
                // stays unmarked.
                uid = setFirstEmpty(item, "password", password, now);
            } else if (kind == "password2" || (kind == "text" && !value.empty())) {
                // These kinds have no slot in the template, so each gets a new field labelled from
                // the form. A "password2" field is added even when empty, a "text" field only with
                // a value.
                uid =
                    item.addField(kind == "password2" ? "password" : "text", ExtensionUtils::get_webfield_label(field),
                                  makeSecureString(value.c_str()), now, kind == "password2", true);
            }
            markPlaced(field, uid);
        }
    }
    // An email already placed from the form must not be placed again, or it would take a second
    // empty email field if there is one.
    if (!emailPlaced && !email.empty())
        setFirstEmpty(item, "email", email, now);
    if (!userPlaced && !userName.empty())
        setFirstEmpty(item, "username", userName, now);
}

} // namespace Kelvra
