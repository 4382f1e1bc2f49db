// The full item JSON with its audit section, field records, breaches and
// two-factor records.
#include "codec/Parser.h"

#include "audit/AuditTower.h"
#include "audit/AuditUtils.h"
#include "audit/BreachChecker.h"
#include "audit/TwoFAChecker.h"
#include "records/CatalogLabelSource.h"
#include "records/Item.h"
#include "settings/SecureSettings.h"
#include "utils/Clock.h"
#include "utils/DomainOfUrl.h"
#include "utils/Log.h"
#include "utils/MemoryCipher.h"
#include "utils/Utility.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>
#include <map>

namespace Kelvra {

namespace {

constexpr int64_t kDaySeconds = 86400;
// Seven days: 7 * 86400 = 604800.
constexpr int64_t kExpiringWindowSeconds = 604800;

// An empty value stays an empty string in both modes and is not encrypted; decryptedValue in the
// update code relies on the same convention when it reads values back.
std::string valueText(const SecureString& value, bool plain)
{
    if (value.empty())
        return std::string();
    std::string text(value.data(), value.size());
    if (plain)
        return text;
    std::string sealed = MemoryCipher::instance().encrypt(text);
    // The plaintext copy is overwritten only after the cipher has read it; the other way round,
    // zero bytes would be encrypted.
    std::fill(text.begin(), text.end(), '\0');
    return sealed;
}

std::string lowerAscii(const SecureString& value)
{
    std::string text(value.data(), value.size());
    // Only the bytes A to Z change, so the result does not depend on the locale and multi-byte
    // UTF-8 characters stay intact.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Keeps the order of first appearance. The comparison is exact, so callers lower the case first.
void addOnce(std::vector<std::string>& list, const std::string& text)
{
    if (std::find(list.begin(), list.end(), text) == list.end())
        list.push_back(text);
}

// The value is dereferenced without a null test, so the field must already have passed isValid(),
// as it has in itemMetaWithAuditToJSON.
bool isAuditedPassword(const ItemField& field)
{
    return field.type == "password" && !field.value->empty() && !field.deleted && !field.excluded &&
           !field.isAuditExcludedUid();
}

void auditPassword(const ItemField& field, const std::string& itemUuid,
                   const std::map<std::string, std::vector<std::string>>& identical, nlohmann::json& audit)
{
    const int64_t now = currentTimeSeconds();
    // The window ends seven days after the start of the current 86400-second day, not seven days
    // from now. With now = 1000000, the day began at 950400 and the limit is 1555200, which is
    // 555200 seconds away.
    const int64_t limit = now - (now % kDaySeconds) + kExpiringWindowSeconds;
    const int64_t due = field.valueUpdatedAt + field.expiry;
    // Each list gets a copy of the entry as it stands, so later lists carry
    // the keys the earlier ones added.
    nlohmann::json entry = {{"field_uid", field.uid}};
    if (field.strength == -2) {
        entry["strength"] = -2;
        audit["pwned"].push_back(entry);
    }
    if (field.strength == 0 || field.strength == 1) {
        entry["strength"] = field.strength;
        audit["weak"].push_back(entry);
    }
    // Groups are looked up by the field's getInitial() value, and the item's own uuid must also be
    // in the group found. A matching key alone does not put the field on the list.
    const auto group = identical.find(field.getInitial());
    if (group != identical.end() &&
        std::find(group->second.begin(), group->second.end(), itemUuid) != group->second.end()) {
        entry["strength"] = field.strength;
        audit["identical"].push_back(entry);
    }
    // An expiry of 0 or less means the password does not expire. Both due-date tests are strict,
    // so a field lands in at most one of "expired" and "expiring-soon".
    if (field.expiry > 0 && due < now) {
        entry["expiry_date"] = due;
        entry["expired_type"] = "password";
        audit["expired"].push_back(entry);
    }
    if (field.expiry > 0 && now < due && due < limit) {
        entry["expiry_date"] = due;
        entry["expired_type"] = "password";
        audit["expiring-soon"].push_back(entry);
    }
}

bool isExpiredCard(const ItemField& field)
{
    if (field.type != "ccExpiry" || field.value->empty() || field.deleted || field.excluded)
        return false;
    // Surrounding whitespace is trimmed first, so the date check sees only the text itself.
    return AuditUtils::isCreditCardExpired(Utility::trim(std::string(field.value->data(), field.value->size())));
}

} // namespace

nlohmann::json Parser::itemMetaListToJSON(const std::vector<std::unique_ptr<ItemMeta>>& items, bool withFavUrl)
{
    nlohmann::json list = nlohmann::json::array();
    // Null entries are skipped, so the array can be shorter than the input and positions need not
    // match.
    for (const auto& item : items)
        if (item)
            list.push_back(itemMetaToJSON(*item, withFavUrl));
    return list;
}

// An empty label means the field uses the catalogue's label for its template and uid, which is
// filled in here. parseItemFieldJSON does the reverse and clears a label equal to the catalogue's.
nlohmann::json Parser::itemFieldToJSON(const ItemField& field, const std::string& templateType, bool plainValues,
                                       bool noHistory)
{
    nlohmann::json json = {
        {"item_field_uid", field.uid},
        {"label", field.label.empty() ? catalogLabelForField(templateType, field.uid) : field.label},
        {"type", field.type},
        {"sensitive", field.sensitive},
        {"updated_at", field.updatedAt},
        {"orde", field.order},
        {"expiry", field.expiry},
        {"deleted", field.deleted},
        {"form_id", field.formId},
        {"excluded", field.excluded},
        {"is_vault_password", field.vaultPassword},
        {"value_updated_at", field.valueUpdatedAt},
        {"value", valueText(*field.value, plainValues)},
    };
    // Strength -1 is left out of the record, so a reader must treat the missing key as that case.
    // Other values, including -2 and 0, are written.
    if (field.strength != -1)
        json["strength"] = field.strength;
    if (!noHistory && !field.history.empty())
        json["history"] = fieldHistoryToJSON(field);
    return json;
}

nlohmann::json Parser::fieldHistoryToJSON(const ItemField& field)
{
    // Starting from an explicit array makes an empty history come out as [] and not as null.
    nlohmann::json history = nlohmann::json::array();
    // History values are always protected, whatever the caller asked for the current value.
    for (const auto& entry : field.history)
        history.push_back(
            {{"value", MemoryCipher::instance().encryptText(*entry->value)}, {"updated_at", entry->updatedAt}});
    return history;
}

// Builds the common part, then walks the fields once to write each record and collect its audit
// findings. The breach and two-factor lists come from separate passes over the item's fields.
nlohmann::json Parser::itemMetaWithAuditToJSON(const Item& item, const ItemJsonOptions& options)
{
    nlohmann::json json = itemCommonToJSON(item, options.favUrl);
    json["template"] = item.templateType;
    json["auto_submit"] = item.autoSubmit;
    json["note"] = item.note ? valueText(*item.note, options.plainValues) : std::string();

    // All lists exist from the start, so a category without findings is written as [] and readers
    // need not test for the key.
    nlohmann::json audit = {{"pwned", nlohmann::json::array()},         {"weak", nlohmann::json::array()},
                            {"identical", nlohmann::json::array()},     {"expired", nlohmann::json::array()},
                            {"expiring-soon", nlohmann::json::array()}, {"isTwoFAExists", false}};
    std::map<std::string, std::vector<std::string>> identical;
    // Fetched once for the whole vault, before the loop, and then only looked up for each password
    // field.
    SecureSettings::instance().get_identical_passwords_for_vault(identical, options.vaultUuid);

    nlohmann::json fields = nlohmann::json::array();
    for (const auto& field : item.fields) {
        if (!field || !field->isValid()) {
            KLOG(LogDebug, "Parser") << "Invalid ItemField" << item.title;
            continue;
        }
        fields.push_back(itemFieldToJSON(*field, item.templateType, options.plainValues, options.noHistory));
        // Unlike the password audit, this does not look at the excluded flag: an excluded
        // one-time-code field still counts as present.
        if ((field->type == ".twoFA" || field->type == "totp") && !field->value->empty() && !field->deleted)
            audit["isTwoFAExists"] = true;
        if (isAuditedPassword(*field))
            auditPassword(*field, item.uuid, identical, audit);
        else if (isExpiredCard(*field))
            audit["expired"].push_back({{"field_uid", field->uid}, {"expired_type", "creditcard"}});
    }
    json["fields"] = std::move(fields);
    // These two keys must be added before audit is moved into json, since the moved-from object no
    // longer holds the lists.
    audit["breached"] = breachesToJSON(item);
    audit["twoFA"] = twoFAToJSON(item);
    json["audit"] = std::move(audit);
    return json;
}

// Asks the breach checker about the item's addresses, starting from the oldest password change.
// With passwords changed at 50 and 100, since is 50; with no filled password it stays at the
// int64_t maximum.
nlohmann::json Parser::breachesToJSON(const Item& item)
{
    std::vector<std::string> domains;
    int64_t since = std::numeric_limits<int64_t>::max();
    for (const auto& field : item.fields) {
        if (!field || !field->isValid() || field->value->empty())
            continue;
        if (field->type == "url") {
            const std::string text = lowerAscii(*field->value);
            // The whole lowered address is queried as well as both domain forms; twoFAToJSON uses
            // only the domain forms.
            addOnce(domains, text);
            addOnce(domains, domainOfUrl(text, false));
            addOnce(domains, domainOfUrl(text, true));
        } else if (field->type == "password") {
            since = std::min(since, field->valueUpdatedAt);
        }
    }
    nlohmann::json list = nlohmann::json::array();
    const auto checker = AuditTower::getInstance().getBreachChecker();
    // Without a checker the result is an empty array, the same as when nothing was found.
    if (!checker)
        return list;
    for (const auto& breach : checker->getBreachInfoForDomains(domains, since))
        list.push_back({{"uuid", breach.uuid},
                        {"name", breach.name},
                        {"title", breach.title},
                        {"description", breach.description},
                        {"domain", breach.domain},
                        {"breached_at", breach.breached_at},
                        {"logo_url", breach.logo_url}});
    return list;
}

nlohmann::json Parser::twoFAToJSON(const Item& item)
{
    std::vector<std::string> domains;
    for (const auto& field : item.fields) {
        if (!field || field->type != "url")
            continue;
        // An address that is its own registrable domain, or two addresses on one site, name a site once.
        const std::string text = lowerAscii(*field->value);
        addOnce(domains, domainOfUrl(text, false));
        addOnce(domains, domainOfUrl(text, true));
    }
    nlohmann::json list = nlohmann::json::array();
    const auto checker = AuditTower::getInstance().getTwoFAChecker();
    if (!checker)
        return list;
    for (const auto& info : checker->getTwoFAInfoForDomains(domains))
        list.push_back(
            {{"domain", info.domain}, {"name", nlohmann::json::parse(info.tfa_type)}, {"help_link", info.help_link}});
    return list;
}

} // namespace Kelvra
