// The assistant window's answers to the extension channel, and the item changes they make.
#include "extension/BrowserSRPStore.h"
#include "extension/ChannelSettings.h"
#include "extension/CommandPayload.h"
#include "extension/ExtensionCommandProcessor.h"
#include "extension/ExtensionMessage.h"
#include "extension/ExtensionServer.h"
#include "extension/ExtensionUtils.h"
#include "extension/LaunchedAutofiller.h"
#include "notify/NotificationManager.h"
#include "notify/ServiceHooks.h"
#include "records/Item.h"
#include "records/TemplateCatalog.h"
#include "utils/Clock.h"
#include "utils/JsonText.h"
#include "utils/Log.h"
#include "vault/ItemManager.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <functional>

namespace Kelvra {

namespace {

constexpr const char* kTag = "ExtensionCommandProcessor";
// What the assistant hears when a change it asked for was not stored.
constexpr const char* kUpdateFailed = "save_update_failed";
// Used only to look up the label that a newly added address field gets.
constexpr int32_t kLoginUrlFieldUid = 13;

// Bundles what an action needs. The first three members refer to the caller's data, so an Answer
// must not outlive the call to the action.
struct Answer {
    const nlohmann::json& data;
    // The same data as unparsed text; the browser verification stores it in this form.
    const std::string& text;
    const std::string& clientUuid;
    // Taken once before the action runs. The client may still disconnect afterwards, so a send can
    // fail even when this is true.
    bool hasClient;
    std::string itemUuid;
    std::string vaultUuid;
};

// One item of an open vault, read and stored under the vault's lock.
struct ItemEdit {
    // The vault is declared before the lock on purpose: members are destroyed in reverse order, so
    // the mutex is released while the vault that holds it still exists.
    std::shared_ptr<Vault> vault;
    // Held for the life of the edit, from reading the item until it is stored. The mutex is
    // recursive, so vault methods called on the same thread may lock it again.
    std::unique_lock<std::recursive_mutex> lock;
    ItemManager* items = nullptr;
    std::unique_ptr<Item> item;

    // A missing vault, a closed vault, an unknown item and a deleted item all end with item being
    // null, so callers need test only that. An empty vault uuid means the primary vault.
    ItemEdit(const std::string& itemUuid, const std::string& vaultUuid)
        : vault(VaultManager::instance().getVault(vaultUuid.empty() ? "primary" : vaultUuid))
    {
        if (!vault)
            return;
        lock = vault->lock();
        items = vault->isOpen() ? vault->itemManager() : nullptr;
        if (items)
            item = items->getItem(itemUuid);
        if (item && item->deleted)
            item.reset();
    }
    // Stores the item; the screens hear of it only when it was stored.
    bool store()
    {
        // An edit is stored once: the item is moved away below, and references to it must not be
        // used after this call.
        if (!item)
            return false;
        // Copied first, because the item is gone once it has been moved into updateItem and the
        // hook still needs its uuid.
        const std::string uuid = item->uuid;
        if (!vault->updateItem(std::move(item)))
            return false;
        callHook(serviceHooks().notifyItemChanged, "notifyItemChanged", uuid, *vault);
        return true;
    }
};

std::string plainOf(const SecureString& value) { return std::string(value.data(), value.size()); }

// The item's first live field of the type takes the value, its old value kept in the history; its uid or -1.
int32_t updateItemFieldValueOfType(Item& item, const std::string& value, const std::string& type, int64_t time)
{
    ItemField& field = item.firstFieldOfType(type);
    if (!field.isValid())
        return -1;
    // An equal value counts as success but leaves the time stamps and the history untouched, so
    // saving the same password twice adds no history entry.
    if (plainOf(*field.value) == value)
        return field.uid;
    // The old value is moved into the history together with its old time, so this must come before
    // updatedAt is overwritten. It leaves field.value null until the next statement sets it.
    if (field.historical && !field.value->empty())
        field.addHistory(std::make_unique<FieldHistoryEntry>(std::move(field.value), field.updatedAt));
    field.value = makeSecureString(value.c_str());
    field.updatedAt = field.valueUpdatedAt = time;
    field.changed = true;
    return field.uid;
}

// The last old field of a plain kind that is the same page field; its uid, taken out of the list, or -1.
int32_t takeMatchingOldFieldUid(nlohmann::json& oldFields, const nlohmann::json& webField)
{
    // The index is lowered inside the test, so three fields are visited as 2, 1, 0 and an empty
    // list is not entered. An unsigned index counted down in the usual way would wrap past 0.
    for (size_t i = oldFields.size(); i-- > 0;) {
        const nlohmann::json& old = oldFields[i];
        if (!old.is_object())
            continue;
        const std::string kind = CommandPayload::text(old, "kelvraType");
        if ((kind != "text" && kind != "password2") || !ExtensionUtils::check_if_two_webfield_identical(old, webField))
            continue;
        const auto uid = old.find("item_field_uid");
        // The uid is read before the erase, because old refers into the array. The field is taken
        // out even when it carries no uid, so one old field cannot match two new ones, and what
        // remains in the list has no counterpart in the new form.
        const int32_t found = uid != old.end() && uid->is_number_integer() ? uid->get<int32_t>() : -1;
        oldFields.erase(i);
        return found;
    }
    return -1;
}

} // namespace

// Success is silent here. A failure is logged and sent to the assistant with the item's ids.
void ExtensionCommandProcessor::reportUpdate(bool stored, const std::string& itemUuid, const std::string& vaultUuid,
                                             const std::string& clientUuid)
{
    if (stored)
        return;
    KLOG(LogDebug, kTag) << "the item change was not stored" << itemUuid;
    NotificationManager::instance().notifyHelperUI(
        kUpdateFailed, compactJson({{"item_uuid", itemUuid}, {"vault_uuid", vaultUuid}}), clientUuid);
}

// Puts the address of the page, or of its frame, into the selected item and stores it. False
// covers both an item that could not be read and a failed store.
bool ExtensionCommandProcessor::addPageAddress(const nlohmann::json& data)
{
    const nlohmann::json selected = CommandPayload::object(data, "selectedItem");
    ItemEdit edit(CommandPayload::text(selected, "uuid"), CommandPayload::text(selected, "vault_uuid"));
    if (!edit.item)
        return false;
    const nlohmann::json payload = CommandPayload::object(data, "payload");
    std::string address = CommandPayload::text(payload, ExtensionWords::kIframeUrl);
    if (address.empty())
        address = CommandPayload::text(payload, ExtensionWords::kUrl);
    const int64_t now = currentTimeSeconds();
    edit.item->setOrAddFieldValue("url", address,
                                  TemplateCatalog::instance().labelForField("login.default", kLoginUrlFieldUid), now);
    edit.item->fieldUpdatedAt = now;
    return edit.store();
}

// Applies a capture to the item the user picked. With a form the work goes to
// update_webform_in_item; without one only the password can change.
bool ExtensionCommandProcessor::updateFromCapture(const nlohmann::json& data)
{
    const nlohmann::json selected = CommandPayload::object(data, "selectedItem");
    const std::string itemUuid = CommandPayload::text(selected, "uuid");
    const std::string vaultUuid = CommandPayload::text(selected, "vault_uuid");
    const nlohmann::json payload = CommandPayload::object(data, "payload");
    const nlohmann::json secure = CommandPayload::object(payload, ExtensionWords::kSecureData);
    const auto forms = payload.find(ExtensionWords::kWebform);
    if (forms != payload.end() && forms->is_array() && !forms->empty())
        return update_webform_in_item(forms->front(), secure, itemUuid, vaultUuid);
    ItemEdit edit(itemUuid, vaultUuid);
    if (!edit.item)
        return false;
    const int64_t now = currentTimeSeconds();
    const std::string password = CommandPayload::text(secure, "password");
    // An empty password is skipped and the stored one stays. The item is still stored, with a new
    // field time.
    if (!password.empty())
        updateItemFieldValueOfType(*edit.item, password, "password", now);
    edit.item->fieldUpdatedAt = now;
    return edit.store();
}

// Brings the captured form into the item: known kinds update the item's own fields, others are
// matched with the form stored earlier or added as new fields. The form is taken by value because
// it is rewritten, with uids in place of values, before it is stored beside the item.
bool ExtensionCommandProcessor::update_webform_in_item(nlohmann::json webform, const nlohmann::json& secureData,
                                                       const std::string& itemUuid, const std::string& vaultUuid)
{
    const std::string userName = CommandPayload::text(secureData, "username");
    const std::string password = CommandPayload::text(secureData, "password");
    ItemEdit edit(itemUuid, vaultUuid);
    if (!edit.item) {
        KLOG(LogDebug, kTag) << "item could not be found.########################.";
        return false;
    }
    // Must come before webform["fields"], since a key lookup with [] throws on JSON that is
    // neither an object nor null.
    if (!webform.is_object())
        return false;
    nlohmann::json oldFields = nlohmann::json::array();
    bool sameLocation = false;
    const std::string stored = edit.items->getItemFormData(itemUuid);
    if (!stored.empty()) {
        // Stored form data that cannot be parsed counts as no old form, and the update goes on.
        const nlohmann::json oldForms = nlohmann::json::parse(stored, nullptr, false);
        if (oldForms.is_array() && !oldForms.empty() && oldForms.front().is_object()) {
            const nlohmann::json& oldForm = oldForms.front();
            const auto fields = oldForm.find("fields");
            if (fields != oldForm.end() && fields->is_array())
                oldFields = *fields;
            try {
                sameLocation = ExtensionUtils::check_if_same_host(oldForm, webform);
            } catch (const std::exception&) {
                // When the hosts cannot be compared they count as different, so no old fields are
                // carried over.
                sameLocation = false;
            }
        }
    }
    const int64_t now = currentTimeSeconds();
    Item& item = *edit.item;
    // A missing "fields" is created here as null and then made an empty array. The reference
    // points into webform, so later changes and additions land in the form that is stored.
    nlohmann::json& fields = webform["fields"];
    if (!fields.is_array())
        fields = nlohmann::json::array();
    // Taken before old fields are appended, so the log shows the number captured from the page.
    const size_t newCount = fields.size();
    for (auto& field : fields) {
        if (!field.is_object())
            continue;
        const auto kind = field.find("kelvraType");
        if (kind == field.end() || !kind->is_string())
            continue;
        const std::string value = CommandPayload::text(field, "htmlValue");
        int32_t uid = -1;
        if (*kind == "username") {
            uid = updateItemFieldValueOfType(item, userName, "username", now);
        } else if (*kind == "email") {
            uid = updateItemFieldValueOfType(item, value, "email", now);
        } else if (*kind == "password") {
            uid = updateItemFieldValueOfType(item, password, "password", now);
        } else if (*kind == "password2" || *kind == "text") {
            // An old form field with uid 21 leads back to item field 21, which gets the new value
            // if it still exists. Without a match, or when that field is gone, a new one is added,
            // and its uid goes into the form.
            uid = takeMatchingOldFieldUid(oldFields, field);
            if (uid != -1 && item.getFieldByUid(uid).isValid())
                item.updateFieldValue(*makeSecureString(value.c_str()), uid, now);
            else
                uid =
                    item.addField(*kind == "password2" ? "password" : "text", ExtensionUtils::get_webfield_label(field),
                                  makeSecureString(value.c_str()), now, *kind == "password2", true);
        }
        // Only a field whose value now lives in the item loses its text; with -1 the captured
        // value stays in the form.
        if (uid != -1) {
            field["item_field_uid"] = uid;
            field.erase("htmlValue");
        }
    }
    // What is left in oldFields was not on this form. On the same host, text fields among it are
    // kept: if the old form had A and B and the new one shows only A, B is appended with its uid.
    // For another host they are left out of the new form data.
    if (sameLocation)
        for (const auto& old : oldFields)
            if (old.is_object() && CommandPayload::text(old, "kelvraType") == "text")
                fields.push_back(old);
    KLOG(LogDebug, kTag) << "islocationsame:" << sameLocation
                         << " Old webform found. Size OF fields:" << static_cast<uint64_t>(oldFields.size())
                         << "New webform. Size OF fields: " << static_cast<uint64_t>(newCount);
    // The subtitle is secondary, so a failure to build it must not stop the item from being
    // stored.
    try {
        item.makeSubtitle();
    } catch (const std::exception&) {
        KLOG(LogDebug, kTag) << "the subtitle was kept";
    }
    item.fieldUpdatedAt = now;
    ItemManager* items = edit.items;
    // The item goes first and the form data second, because the form refers to uids that must
    // exist in the stored item. The edit still holds the lock, so both writes happen under it. The
    // reference item is dead after store().
    if (!edit.store())
        return false;
    return items->updateItemFormData(compactJson(nlohmann::json::array({webform})), itemUuid);
}

// Changes only the password of the selected item. Both the present and the new password must be in
// the answer, and an item without a password field is left unstored.
bool ExtensionCommandProcessor::changeSelectedPassword(const nlohmann::json& data)
{
    const nlohmann::json selected = CommandPayload::object(data, "selectedItem");
    const nlohmann::json secure =
        CommandPayload::object(CommandPayload::object(data, "payload"), ExtensionWords::kSecureData);
    const std::string newPassword = CommandPayload::text(secure, "newPassword");
    // An empty new password would wipe the stored one.
    if (CommandPayload::text(secure, "password").empty() || newPassword.empty())
        return false;
    ItemEdit edit(CommandPayload::text(selected, "uuid"), CommandPayload::text(selected, "vault_uuid"));
    if (!edit.item)
        return false;
    const int64_t now = currentTimeSeconds();
    if (updateItemFieldValueOfType(*edit.item, newPassword, "password", now) == -1)
        return false;
    edit.item->fieldUpdatedAt = now;
    return edit.store();
}

void ExtensionCommandProcessor::handleHelperNotification(const std::string& name, const std::string& data,
                                                         const std::string& clientUuid)
{
    using Action = std::function<void(ExtensionCommandProcessor&, const Answer&)>;
    // Built once, on the first call. The actions capture nothing and get the processor and the
    // answer as arguments, so no request's data stays behind in the table.
    static const std::map<std::string, Action> table = {
        {"handle_unlock",
         [](ExtensionCommandProcessor&, const Answer& a) {
             ExtensionServer::getInstance().handleUnlockResult(a.clientUuid, CommandPayload::flag(a.data, "unlocked"));
         }},
        {"pin_entered",
         [](ExtensionCommandProcessor&, const Answer& a) {
             const auto pin = makeSecureString(CommandPayload::text(a.data, "pin").c_str());
             ExtensionServer::getInstance().handlePin(a.clientUuid, *pin);
         }},
        {"pin_cancelled",
         [](ExtensionCommandProcessor&, const Answer& a) {
             // Cancelling goes the same way as entering, with an empty PIN.
             ExtensionServer::getInstance().handlePin(a.clientUuid, SecureString());
         }},
        {"autofill_login",
         [](ExtensionCommandProcessor& p, const Answer& a) {
             // With a connected extension the page is filled; without one the login is launched
             // instead. The page check is on here, so this may lead to the question about saving
             // the address.
             if (a.hasClient)
                 p.autofill_login(a.data, a.clientUuid, false, false);
             else
                 LaunchedAutofiller::instance().launchItem(a.itemUuid, a.vaultUuid.empty() ? "primary" : a.vaultUuid,
                                                           -1);
         }},
        {"autofill_only",
         [](ExtensionCommandProcessor& p, const Answer& a) {
             // The check is skipped because it would raise the same question that this answers.
             if (a.hasClient)
                 p.autofill_login(a.data, a.clientUuid, true, false);
         }},
        {"autofill_newtab",
         [](ExtensionCommandProcessor& p, const Answer& a) {
             if (a.hasClient)
                 p.autofill_login(a.data, a.clientUuid, true, true);
         }},
        {"autofill_with_add_url",
         [](ExtensionCommandProcessor& p, const Answer& a) {
             if (!a.hasClient)
                 return;
             // The fill happens only when the address was stored. Otherwise the assistant gets the
             // failure and the page stays empty.
             const bool stored = p.addPageAddress(a.data);
             p.reportUpdate(stored, a.itemUuid, a.vaultUuid, a.clientUuid);
             if (stored)
                 p.autofill_login(a.data, a.clientUuid, true, false);
         }},
        {"launch_login",
         [](ExtensionCommandProcessor&, const Answer& a) {
             const nlohmann::json selected = CommandPayload::object(a.data, "selectedItem");
             const auto uid = selected.find("item_field_uid");
             // No client is needed, as the launch does not go through the extension's connection.
             // An answer that names no field passes -1.
             LaunchedAutofiller::instance().launchItem(
                 a.itemUuid, a.vaultUuid.empty() ? "primary" : a.vaultUuid,
                 uid != selected.end() && uid->is_number_integer() ? uid->get<int32_t>() : -1);
         }},
        {"autofill_cc",
         [](ExtensionCommandProcessor& p, const Answer& a) {
             // The payload is null for an item that cannot be read, and nothing is sent then.
             nlohmann::json fill = p.creditCardFillPayload(a.itemUuid, a.vaultUuid);
             if (a.hasClient && fill.is_object())
                 ExtensionServer::getInstance().sendToClient(a.clientUuid, ExtensionWords::kFillItem, std::move(fill));
         }},
        {"autofill_id",
         [](ExtensionCommandProcessor& p, const Answer& a) {
             nlohmann::json fill = p.identityFillPayload(a.itemUuid, a.vaultUuid);
             if (a.hasClient && fill.is_object())
                 ExtensionServer::getInstance().sendToClient(a.clientUuid, ExtensionWords::kFillItem, std::move(fill));
         }},
        {"generated_password_result",
         [](ExtensionCommandProcessor& p, const Answer& a) {
             if (a.hasClient)
                 p.fill_generated(a.data, a.clientUuid);
         }},
        {"save_update_item_selected",
         [](ExtensionCommandProcessor& p, const Answer& a) {
             // The item is changed even when the client has gone, since the capture is complete in
             // the answer itself.
             p.reportUpdate(p.updateFromCapture(a.data), a.itemUuid, a.vaultUuid, a.clientUuid);
         }},
        {"update_item_selected",
         [](ExtensionCommandProcessor& p, const Answer& a) {
             p.reportUpdate(p.changeSelectedPassword(a.data), a.itemUuid, a.vaultUuid, a.clientUuid);
         }},
        {"manual_form_captured",
         [](ExtensionCommandProcessor&, const Answer& a) {
             if (a.hasClient)
                 ExtensionServer::getInstance().sendToClient(a.clientUuid, ExtensionWords::kManualFormCaptured, a.data);
         }},
        {"browser_verification_response",
         [](ExtensionCommandProcessor&, const Answer& a) {
             const std::string path = CommandPayload::text(a.data, ExtensionWords::kPath);
             auto& store = BrowserSRPStore::instance();
             if (CommandPayload::flag(a.data, "allowed")) {
                 // The permission is recorded before the server is told that the browser is
                 // verified, and it is recorded even when the client has left.
                 store.addAllowBrowserResponse(a.text, path);
                 if (a.hasClient)
                     ExtensionServer::getInstance().browserVerified(a.clientUuid);
             } else {
                 store.addFailBrowser(a.text, path);
             }
         }},
    };
    KLOG(LogDebug, kTag) << "Kelvra::ExtensionCommandProcessor::handleHelperNotification" << name << clientUuid;
    // The name is looked up before the data is parsed, so an unknown notification is ignored
    // whatever it carries.
    const auto it = table.find(name);
    if (it == table.end())
        return;
    // The try covers the action as well as the parsing, so a standard exception thrown while an
    // item is edited or a message sent ends here and does not reach the caller.
    try {
        const nlohmann::json parsed = nlohmann::json::parse(data);
        if (!parsed.is_object())
            throw nlohmann::json::type_error::create(302, "data must be an object", nullptr);
        const nlohmann::json selected = CommandPayload::object(parsed, "selectedItem");
        // The members are filled by position. The answer refers to parsed, which lives until the
        // end of this block and so outlasts the action.
        Answer answer{parsed,
                      data,
                      clientUuid,
                      ExtensionServer::getInstance().getClient(clientUuid) != nullptr,
                      CommandPayload::text(selected, "uuid"),
                      CommandPayload::text(selected, "vault_uuid")};
        it->second(*this, answer);
    } catch (const std::exception& e) {
        // The text of a parse error may quote the data (a PIN, a password): only its kind is logged.
        KLOG(LogDebug, kTag) << "Exception:"
                             << (dynamic_cast<const nlohmann::json::exception*>(&e) ? "json error" : "error");
    }
}

} // namespace Kelvra
