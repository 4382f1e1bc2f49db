// What is sent to fill a page: logins, cards, identities, generated passwords, and the TOTP copy.
#include "extension/ExtensionCommandProcessor.h"

#include "extension/ChannelSettings.h"
#include "extension/CommandPayload.h"
#include "extension/ExtensionMessage.h"
#include "extension/ExtensionServer.h"
#include "extension/ExtensionUtils.h"
#include "extension/LaunchedAutofiller.h"
#include "notify/NotificationManager.h"
#include "records/Item.h"
#include "utils/Clock.h"
#include "utils/JsonText.h"
#include "utils/Log.h"
#include "utils/Timer.h"
#include "utils/Totp.h"
#include "vault/ItemManager.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

namespace Kelvra {

namespace {

constexpr const char* kTag = "ExtensionCommandProcessor";
constexpr int kTotpStep = 30;
// This number is used twice: as the second of a step after which a second copy is planned, and as
// the delay handed to the timer. Changing it moves both.
constexpr int kSecondCopyAfter = 10;
// Separators of a card expiry text.
constexpr const char* kExpirySeparators = "\\/-!@#$%^&*()_+=-[];',./?><:{}|";

// The copy is an ordinary string, outside SecureString, so callers make it only where a JSON value
// or the code computation needs plain text.
std::string plainOf(const SecureString& value) { return std::string(value.data(), value.size()); }

// Gives the caller its own item, or null when the vault is unknown, the vault is closed or the
// item is not found. The lock ends with this function, so callers work on the returned object
// without holding the vault.
std::unique_ptr<Item> readItem(const std::string& itemUuid, const std::string& vaultUuid)
{
    const auto vault = VaultManager::instance().getVault(vaultUuid);
    if (!vault)
        return nullptr;
    // The lock comes before isOpen() so that the open test and the read of the item happen under
    // the same hold of the vault.
    auto lock = vault->lock();
    ItemManager* items = vault->isOpen() ? vault->itemManager() : nullptr;
    return items ? items->getItem(itemUuid) : nullptr;
}

// The frame's address wins over the page's, so the host compared with an item's addresses is that
// of the frame when the payload names one.
std::string pageAddress(const nlohmann::json& payload)
{
    std::string address = CommandPayload::text(payload, ExtensionWords::kIframeUrl);
    return address.empty() ? CommandPayload::text(payload, ExtensionWords::kUrl) : address;
}

// A failed send is only logged and the caller learns nothing of it. The payload is moved in and
// cannot be used afterwards.
void sendTo(const std::string& clientUuid, const char* command, nlohmann::json payload)
{
    if (!ExtensionServer::getInstance().sendToClient(clientUuid, command, std::move(payload))) {
        KLOG(LogDebug, kTag) << "no connection" << clientUuid << "for" << command;
    }
}

} // namespace

// Returns month first, year second, as text and without any range check. "12/2027" gives 12 and
// 2027, "2027-12-31" gives 12 and 2027, and "1227" gives 12 and 27.
std::pair<std::string, std::string> ExtensionCommandProcessor::splitExpiry(const std::string& expiry)
{
    const std::vector<std::string> pieces = ExtensionUtils::split(expiry, kExpirySeparators);
    auto digits = [](const std::string& s) {
        return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
    };
    // A date written year first (2027-12-31) gives its year and month, not day and month.
    if (pieces.size() >= 2 && pieces[0].size() == 4 && digits(pieces[0]))
        return {pieces[1], pieces[0]};
    // Taking the last two pieces drops a leading day: "31/12/2027" gives 12 and 2027. The
    // year-first test must stay above this, or "2027-12-31" would give month 12 and year 31.
    if (pieces.size() >= 2)
        return {pieces[pieces.size() - 2], pieces.back()};
    // Digits only: MMYY or MMYYYY.
    if (pieces.size() == 1 && digits(pieces[0]) && (pieces[0].size() == 4 || pieces[0].size() == 6))
        return {pieces[0].substr(0, 2), pieces[0].substr(2)};
    // Text of no known shape, such as the three digits "122", gives two empty parts.
    // creditCardFillPayload then still sends the card, with month and year blank.
    return {"", ""};
}

// Sends the login to the page, or first asks the assistant when the page's host matches none of
// the item's addresses. The assistant's answers return through handleHelperNotification, which
// calls this again with skipPageCheck set, so the question is not repeated.
void ExtensionCommandProcessor::autofill_login(const nlohmann::json& data, const std::string& clientUuid,
                                               bool skipPageCheck, bool newTab)
{
    const nlohmann::json selected = CommandPayload::object(data, "selectedItem");
    const std::string itemUuid = CommandPayload::text(selected, "uuid");
    const std::string vaultUuid = CommandPayload::text(selected, "vault_uuid");
    const std::string host = ChannelSettings::pageHost(pageAddress(CommandPayload::object(data, "payload")));
    if (!skipPageCheck) {
        const auto addresses = LaunchedAutofiller::itemAddresses(itemUuid, vaultUuid);
        if (!ChannelSettings::anyAddressMatches(addresses, host)) {
            nlohmann::json ask = data;
            // Opening the login in a new tab needs an address to open, so that choice is offered
            // only when the item has at least one. The rest of the request is passed on unchanged
            // for the answer to carry back.
            ask["autofillNewTabAvailable"] = !addresses.empty();
            NotificationManager::instance().notifyHelperUI("ask_save_url", compactJson(ask), clientUuid);
            return;
        }
    }
    const auto uid = selected.find("item_field_uid");
    // A missing or non-integer uid becomes -1, which stands for no particular field.
    const int32_t fieldUid = uid != selected.end() && uid->is_number_integer() ? uid->get<int32_t>() : -1;
    nlohmann::json fill = LaunchedAutofiller::getPayloadDataForLoginUUID(itemUuid, vaultUuid, fieldUid);
    // This test precedes the TOTP copy, so an item that cannot be read leaves the clipboard alone.
    if (!fill.is_object()) {
        KLOG(LogDebug, kTag) << "autofill_login: no such item" << itemUuid;
        return;
    }
    copy_totp_for_item(itemUuid, vaultUuid, clientUuid, false);
    // A new tab does not fill the current page, so this branch leaves before the current host is
    // added to the payload.
    if (newTab) {
        sendTo(clientUuid, ExtensionWords::kFillItemNewtab, std::move(fill));
        return;
    }
    // With the check skipped, the host may be missing from the item's own addresses, so it is
    // added to the domain list. An absent "domain" starts as null, which push_back turns into an
    // array.
    if (skipPageCheck)
        fill["domain"].push_back(host);
    sendTo(clientUuid, ExtensionWords::kFillItem, std::move(fill));
}

// Reads the item's first TOTP field, computes the code and has the assistant put it on the
// clipboard. A call with again set plans no further copy, which limits one fill to two copies. The
// setting and the vault are read anew on the second call, so a vault closed in between ends it
// quietly.
void ExtensionCommandProcessor::copy_totp_for_item(const std::string& itemUuid, const std::string& vaultUuid,
                                                   const std::string& clientUuid, bool again)
{
    if (ChannelSettings::primaryInt(ExtensionWords::kCopyTotpOnAutofill, 1) == 0)
        return;
    const auto vault = VaultManager::instance().getVault(vaultUuid);
    if (!vault)
        return;
    std::string code;
    {
        // The block limits the lock to reading the field and computing the code. The assistant and
        // the timer are called after it is released.
        auto lock = vault->lock();
        ItemManager* items = vault->isOpen() ? vault->itemManager() : nullptr;
        const auto field = items ? items->getFirstFieldOfTypeInItem("totp", itemUuid) : nullptr;
        if (!field || !field->isValid() || field->value->empty())
            return;
        code = computeTotpCode(plainOf(*field->value), false);
    }
    if (code.empty())
        return;
    NotificationManager::instance().notifyHelperUI("copy_to_clipboard", compactJson({{"text", code}}), clientUuid);
    // Late in a step the code may change before it is pasted: it is copied once more.
    if (!again && currentTimeSeconds() % kTotpStep > kSecondCopyAfter) {
        // The timer passes one string to a lambda that captures nothing, so the three ids travel
        // as JSON. The code is left out because the second call must compute a fresh one.
        const std::string argument =
            compactJson({{"item_uuid", itemUuid}, {"vault_uuid", vaultUuid}, {"client_uuid", clientUuid}});
        Timer::get_shared_instance().callFunctionAfter(
            [](const std::string& text) {
                // Parsing with exceptions off gives a discarded value for bad text, which the
                // object test below turns away.
                const nlohmann::json call = nlohmann::json::parse(text, nullptr, false);
                if (!call.is_object())
                    return;
                ExtensionCommandProcessor::getInstance().copy_totp_for_item(
                    CommandPayload::text(call, "item_uuid"), CommandPayload::text(call, "vault_uuid"),
                    CommandPayload::text(call, "client_uuid"), true);
            },
            kSecondCopyAfter, argument);
    }
}

nlohmann::json ExtensionCommandProcessor::creditCardFillPayload(const std::string& itemUuid,
                                                                const std::string& vaultUuid) const
{
    // A null result means the item could not be read. The caller tests is_object() before sending,
    // so no empty card reaches the page.
    const auto item = readItem(itemUuid, vaultUuid);
    if (!item)
        return nullptr;
    const auto expiry = splitExpiry(plainOf(item->getFirstFieldValueOfType("ccExpiry")));
    return {{"type", "credit_card"},
            {"secure_data",
             {{"ccnumber", plainOf(item->getFirstFieldValueOfType("ccNumber"))},
              {"cvv", plainOf(item->getFirstFieldValueOfType("ccCvc"))},
              {"holderName", plainOf(item->getFirstFieldValueOfType("ccName"))},
              {"month", expiry.first},
              {"year", expiry.second}}}};
}

nlohmann::json ExtensionCommandProcessor::identityFillPayload(const std::string& itemUuid,
                                                              const std::string& vaultUuid) const
{
    const auto item = readItem(itemUuid, vaultUuid);
    if (!item)
        return nullptr;
    // Starting from an object keeps "secure_data" an object even when every field is empty. Values
    // are keyed by formId, so of two filled fields with the same formId the later one stays.
    nlohmann::json secure = nlohmann::json::object();
    for (const auto& field : item->fields)
        if (!field->value->empty())
            secure[field->formId] = plainOf(*field->value);
    return {{"type", "identity"}, {"secure_data", secure}};
}

// Sends the generated password back in every case. The item's ids are added when an item was
// selected, and its present password only under the host condition below.
void ExtensionCommandProcessor::fill_generated(const nlohmann::json& data, const std::string& clientUuid)
{
    const auto generated = data.find("generated_password");
    // A request without a generated password still gets an answer, with null in its place.
    nlohmann::json payload = {{"generated_password", generated != data.end() ? *generated : nlohmann::json()}};
    const nlohmann::json selected = CommandPayload::object(data, "selectedItem");
    const std::string itemUuid = CommandPayload::text(selected, "uuid");
    if (!itemUuid.empty()) {
        const std::string vaultUuid = CommandPayload::text(selected, "vault_uuid");
        payload["item_uuid"] = itemUuid;
        payload["vault_uuid"] = vaultUuid;
        // The stored password goes only to a page of the item's own site.
        const std::string host = ChannelSettings::pageHost(pageAddress(CommandPayload::object(data, "payload")));
        // An item that cannot be read only leaves out "current_password"; the message is sent all
        // the same.
        if (auto item = readItem(itemUuid, vaultUuid)) {
            const SecureString& current = item->getFirstFieldValueOfType("password");
            if (!current.empty() && ChannelSettings::anyAddressMatches(item->getUrlFieldValues(), host))
                payload["current_password"] = plainOf(current);
        }
    }
    sendTo(clientUuid, ExtensionWords::kGeneratedPasswordResult, std::move(payload));
}

} // namespace Kelvra
