/*
 * Sends a stored login's web address out to be opened and supplies the data to fill it with.
 * launchItem reads the address under the vault's lock, files the item and vault uuids under a new
 * request uuid and sends out the address carrying that request; processLaunchRequest trades the
 * request for the real uuids once, and handleTimeout drops it if nobody came. The two pending maps
 * share their keys and change together under mutex_, which is taken only after the vault's lock is
 * released. getPayloadDataForLoginUUID does not touch the maps and works from the vault and the
 * settings alone.
 */
#include "extension/LaunchedAutofiller.h"

#include "extension/ChannelSettings.h"
#include "extension/ExtensionMessage.h"
#include "notify/NotificationManager.h"
#include "records/Item.h"
#include "utils/Base64.h"
#include "utils/Clock.h"
#include "utils/DomainOfUrl.h"
#include "utils/JsonText.h"
#include "utils/Log.h"
#include "utils/Timer.h"
#include "utils/Totp.h"
#include "utils/Url.h"
#include "utils/Utility.h"
#include "utils/Uuid.h"
#include "vault/ItemManager.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

namespace Kelvra {

namespace {

constexpr const char* kTag = "LaunchedAutofiller";
constexpr int64_t kStep = 30;

std::string plainOf(const SecureString& value) { return std::string(value.data(), value.size()); }

// The open vault's item manager under the vault's lock, or null.
struct OpenItems {
    // The order of the members matters: they are destroyed in reverse, so the lock is released
    // before the reference that keeps the vault and its mutex alive.
    std::shared_ptr<Vault> vault;
    std::unique_lock<std::recursive_mutex> lock;
    ItemManager* items = nullptr;

    explicit OpenItems(const std::string& vaultUuid) : vault(VaultManager::instance().getVault(vaultUuid))
    {
        if (!vault)
            return;
        lock = vault->lock();
        // A closed vault leaves items null just as a missing one does, so callers need only the
        // one test. The lock is held for as long as this object lives.
        items = vault->isOpen() ? vault->itemManager() : nullptr;
    }
};

// The address opened for a launch: only web pages, whatever an imported item holds.
std::string launchAddress(const std::string& value, const std::string& request, int32_t uid)
{
    try {
        Url url(Utility::ensureUrlScheme(value));
        const std::string scheme = url.scheme();
        // The scheme is tested after ensureUrlScheme, so an address stored without one is judged
        // by the completed form, and any scheme but these two gives an empty address.
        if (scheme != "http" && scheme != "https")
            return {};
        // Both uuid entries carry the request, not the item's or the vault's own uuid; those stay
        // in the pending maps until the request is claimed.
        const std::string claim = compactJson(
            {{"autofillFromApp",
              {{"selectedCardUUID", request}, {"selectedCardFieldUID", uid}, {"selectedVaultUUID", request}}}});
        url.addQuery(LaunchedAutofiller::kQueryKey,
                     base64Encode(reinterpret_cast<const unsigned char*>(claim.data()), claim.size()));
        return url.str();
    } catch (const std::exception&) {
        // An address that cannot be parsed ends like one with a foreign scheme: empty, and
        // launchItem gives up before it files a request.
        return {};
    }
}

// Each form gets the values of the item fields its fields name, with those of the forms before it.
nlohmann::json formsWithValues(Item& item, const std::string& formData)
{
    nlohmann::json forms = nlohmann::json::parse(formData, nullptr, false);
    // Text that does not parse becomes null, which makes the caller leave out "webform"; valid
    // JSON that is not an array is passed on unchanged.
    if (forms.is_discarded())
        return nullptr;
    if (!forms.is_array())
        return forms;
    // The map lives outside the loop and is copied into each form. If the first form names field 3
    // and the second field 7, the first gets {3} and the second {3, 7}.
    nlohmann::json valueMap = nlohmann::json::object();
    for (auto& form : forms) {
        if (!form.is_object())
            continue;
        const auto fields = form.find("fields");
        if (fields != form.end() && fields->is_array()) {
            for (const auto& field : *fields) {
                const auto uid = field.is_object() ? field.find("item_field_uid") : field.end();
                // Entries without an integer item_field_uid are skipped. The object test comes
                // first, so the iterator is only compared for real objects.
                if (!field.is_object() || uid == field.end() || !uid->is_number_integer())
                    continue;
                ItemField& itemField = item.getFieldByUid(uid->get<int32_t>());
                if (!itemField.isValid() || itemField.deleted)
                    continue;
                const std::string value = plainOf(*itemField.value);
                // The keys are uids written as text. A totp field delivers a code computed from
                // its value, so the stored secret itself does not go into the form.
                valueMap[std::to_string(itemField.uid)] =
                    itemField.type == "totp" ? computeTotpCode(value, false) : value;
            }
        }
        form["valueMap"] = valueMap;
    }
    return forms;
}

} // namespace

LaunchedAutofiller& LaunchedAutofiller::instance()
{
    // The object is never deleted, so a timer callback that fires while the program shuts down
    // still finds a live mutex and maps.
    static LaunchedAutofiller* autofiller = new LaunchedAutofiller();
    return *autofiller;
}

void LaunchedAutofiller::launchItem(const std::string& itemUuid, const std::string& vaultUuid, int32_t fieldUid)
{
    KLOG(LogDebug, "LaunchedAutofiller::launchItem") << itemUuid << vaultUuid << fieldUid;
    std::string value;
    int32_t uid = fieldUid;
    {
        // The block ends the vault's lock before the request is filed and the notification goes
        // out, so neither happens while the vault is held.
        OpenItems open(vaultUuid);
        if (!open.items)
            return;
        if (fieldUid == -1) {
            const auto field = open.items->getFirstFieldOfTypeInItem("url", itemUuid);
            if (!field)
                return;
            value = plainOf(*field->value);
            // The uid found replaces the -1, so the address names the field that was really
            // opened.
            uid = field->uid;
        } else {
            value = open.items->getFieldValue(itemUuid, fieldUid);
        }
    }
    if (value.empty())
        return;
    const std::string request = newUuidString();
    const std::string address = launchAddress(value, request, uid);
    if (address.empty()) {
        KLOG(LogDebug, kTag) << "no web address to launch";
        return;
    }
    {
        // The request is filed before the address goes out; otherwise a quick claim could arrive
        // before there is anything to find.
        std::lock_guard<std::mutex> lock(mutex_);
        pendingItems_[request] = itemUuid;
        pendingVaults_[request] = vaultUuid;
    }
    KLOG(LogDebug, "LaunchedAutofiller::launchItem") << request;
    // The address carries the request; only its host reaches the log.
    KLOG(LogDebug, kTag) << "Launch Url:" << domainOfUrl(address, true);
    NotificationManager::instance().notifyHelperUI("open_url", compactJson({{"url", address}}), "");
    Timer::get_shared_instance().callFunctionAfter(
        [](const std::string& r) { LaunchedAutofiller::instance().handleTimeout(r); }, kClaimSeconds, request);
}

nlohmann::json LaunchedAutofiller::processLaunchRequest(const nlohmann::json& payload)
{
    const auto it = payload.find("selectedCardUUID");
    // A missing or non-text uuid becomes the empty string, which is no request uuid, so it ends in
    // the same {} as an unknown or expired one.
    const std::string request = it != payload.end() && it->is_string() ? it->get<std::string>() : std::string();
    KLOG(LogDebug, "LaunchedAutofiller::processLaunchRequest") << request;
    std::lock_guard<std::mutex> lock(mutex_);
    const auto item = pendingItems_.find(request);
    if (item == pendingItems_.end()) {
        KLOG(LogDebug, kTag) << "item not found in launcedautofiler";
        return nlohmann::json::object();
    }
    // The claim copies both uuids before the entries are erased. Lookup and erasure share one
    // lock, so of two claims for the same request only the first gets the item.
    nlohmann::json claim = {{"uuid", item->second}, {"vault_uuid", pendingVaults_[request]}};
    pendingItems_.erase(item);
    pendingVaults_.erase(request);
    return claim;
}

void LaunchedAutofiller::handleTimeout(const std::string& requestUuid)
{
    KLOG(LogDebug, "LaunchedAutofiller::handleTimeout") << requestUuid;
    std::lock_guard<std::mutex> lock(mutex_);
    // The timer is not cancelled by a claim; for a request already claimed both erasures find
    // nothing and do no harm.
    pendingVaults_.erase(requestUuid);
    pendingItems_.erase(requestUuid);
}

size_t LaunchedAutofiller::pendingCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return pendingItems_.size();
}

std::string LaunchedAutofiller::loginNameOfItem(const Item& item)
{
    const ItemField* best = nullptr;
    // Deleted and empty fields are passed over, and on equal order the earlier field stays. A
    // username of order 3 and an email of order 1 give the email.
    for (const auto& field : item.fields)
        if ((field->type == "username" || field->type == "email") && !field->deleted && !field->value->empty() &&
            (!best || field->order < best->order))
            best = field.get();
    return best ? plainOf(*best->value) : std::string();
}

std::vector<std::string> LaunchedAutofiller::itemAddresses(const std::string& itemUuid, const std::string& vaultUuid)
{
    OpenItems open(vaultUuid);
    if (!open.items)
        return {};
    const auto item = open.items->getItem(itemUuid);
    return item ? item->getUrlFieldValues() : std::vector<std::string>();
}

nlohmann::json LaunchedAutofiller::getPayloadDataForLoginUUID(const std::string& itemUuid, const std::string& vaultUuid,
                                                              int32_t fieldUid)
{
    // The vault stays locked until the return, because the item and the references to its fields
    // are read throughout.
    OpenItems open(vaultUuid);
    if (!open.items)
        return nullptr;
    const auto item = open.items->getItem(itemUuid);
    if (!item || item->deleted)
        return nullptr;
    nlohmann::json secure = {{"username", loginNameOfItem(*item)},
                             {"password", plainOf(item->getFirstFieldValueOfType("password"))},
                             {"user_name", plainOf(item->getFirstFieldValueOfType("username"))},
                             {"email", plainOf(item->getFirstFieldValueOfType("email"))}};
    if (ChannelSettings::primaryInt(ExtensionWords::kCopyTotpOnAutofill, 1) != 0) {
        ItemField& totp = item->getFirstFieldOfType("totp");
        if (totp.isValid()) {
            const int64_t now = currentTimeSeconds();
            // Rounds down to the start of the current 30-second step. At now = 1000 the start is
            // 990: totp_1 is then valid until 1020 and totp_2, computed for 1020, until 1050.
            const int64_t start = now - now % kStep;
            std::string error;
            const std::string current = computeTotpCodeAt(plainOf(*totp.value), start, &error);
            const std::string next =
                current.empty() ? std::string() : computeTotpCodeAt(plainOf(*totp.value), start + kStep);
            // Both codes are sent or neither. The second is not tried when the first fails, and
            // the error logged is that of the first computation.
            if (current.empty() || next.empty()) {
                KLOG(LogDebug, kTag) << "Kelvra::LaunchedAutofiller::getPayloadDataForLoginUUID" << 182 << error;
            } else {
                secure["totp_1"] = current;
                secure["totp_1_valid"] = static_cast<uint64_t>(start + kStep);
                secure["totp_2"] = next;
                secure["totp_2_valid"] = static_cast<uint64_t>(start + 2 * kStep);
            }
        }
    }
    // Both must agree: an item with autoSubmit 0 is not submitted whatever the setting says, and a
    // setting of 0 overrules each item.
    secure["autoSubmit"] =
        item->autoSubmit != 0 && ChannelSettings::primaryInt(ExtensionWords::kAutoSubmitAfterAutofill, 1) != 0;
    nlohmann::json payload = {{"secure_data", secure}, {"domain", nlohmann::json::array()}, {"type", "login"}};
    const bool hostname = ChannelSettings::matchHostname();
    // Without a chosen field the page opened is the first url, while "domain" lists the domain of
    // each url value. With a chosen field both come from that one value.
    if (fieldUid == -1) {
        payload["url"] = Utility::ensureUrlScheme(plainOf(item->getFirstFieldValueOfType("url")));
        for (const auto& address : item->getUrlFieldValues())
            payload["domain"].push_back(domainOfUrl(address, hostname));
    } else {
        const std::string value = plainOf(*item->getFieldByUid(fieldUid).value);
        payload["url"] = Utility::ensureUrlScheme(value);
        payload["domain"].push_back(domainOfUrl(value, hostname));
    }
    const std::string formData = open.items->getItemFormData(itemUuid);
    if (!formData.empty()) {
        nlohmann::json forms = formsWithValues(*item, formData);
        // Forms that did not parse are left out; the rest of the payload is still sent.
        if (!forms.is_null())
            payload["webform"] = std::move(forms);
    }
    return payload;
}

} // namespace Kelvra
