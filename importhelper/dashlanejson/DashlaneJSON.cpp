/*
 * Turns a JSON export, an object whose members are sections holding lists of records, into items.
 * Parse walks the sections and card picks one template per section, then builds an item from each
 * record, with fields supplying its field list. The section name steers everything: the template,
 * the source of the title, the note key tried first and the field uids. A section without a
 * template entry gets its template from the keys of its first record. The importer itself holds no
 * state for the run; items gather in the ImportDocument.
 */
#include "dashlanejson/DashlaneJSON.h"

#include "importer/ImportDocument.h"
#include "utils/ImportFailure.h"
#include "utils/InputFile.h"
#include "utils/JsonInput.h"
#include "utils/Strings.h"
#include "utils/TemplateDetection.h"
#include "utils/TextCase.h"
#include "utils/Utf8.h"

#include <map>
#include <set>

namespace ImportHelper {

namespace {

// The record key that holds the item title, per section.
const std::map<std::string, std::string>& titleKeys()
{
    // A section missing here gets its own name as the title, through sectionTitle. A key added
    // here also belongs in neverAField, or the title would show up a second time as a field.
    static const std::map<std::string, std::string> table = {
        {"ADDRESS", "addressName"},  {"AUTHENTIFIANT", "title"},     {"BANKSTATEMENT", "BankAccountName"},
        {"PERSONALWEBSITE", "Name"}, {"PAYMENTMEAN_PAYPAL", "Name"},
    };
    return table;
}

// Keys that never become fields: links, identifiers, notes and every title key.
bool neverAField(const std::string& key)
{
    // The comparison is exact, case included: "title" is held back here, while a key spelled
    // "Title" would become a field.
    static const std::set<std::string> keys = {
        "LinkedIdentity", "AnonId", "note", "PersonalNote", "addressName", "title", "BankAccountName", "Name"};
    return keys.count(key) > 0;
}

// The section name in lower case with its first letter raised.
std::string sectionTitle(const std::string& section)
{
    const std::string lowered = toLower(section);
    if (lowered.empty())
        return lowered;
    // The first letter is measured in bytes of UTF-8, so that a letter of several bytes is raised
    // whole and not cut apart. "IDCARD" becomes "idcard", then "Idcard".
    const size_t first = decodeUtf8(lowered, 0).length;
    return toUpper(lowered.substr(0, first)) + lowered.substr(first);
}

// A note member: its text when it is a non-empty text; a value of another kind fails.
std::optional<std::string> noteText(const nlohmann::json& record, const char* key)
{
    const std::string text = optionalText(record, key, std::string("\"") + key + "\"");
    // Empty text counts as no note, which lets card go on to the next note key.
    if (text.empty())
        return std::nullopt;
    return text;
}

} // namespace

const TemplateTable& DashlaneJSON::templateTable()
{
    // Built once, on the first call. The lambda lets AUTHENTIFIANT and PAYMENTMEAN_PAYPAL share
    // the login entry, and IDENTITY and COMPANY the identity entry. Labels are matched with their
    // case, which is why "login" and "Login" are both listed for uid 10.
    static const TemplateTable table = [] {
        const TemplateEntry login = {"login.default",
                                     std::nullopt,
                                     {{"login", "10"},
                                      {"Login", "10"},
                                      {"password", "11"},
                                      {"Password", "11"},
                                      {"email", "12"},
                                      {"domain", "13"}}};
        const TemplateEntry identity = {
            "identity.default", std::nullopt, {{"fullName", "130"}, {"dateOfBirth", "134"}, {"pseudo", "164"}}};
        return TemplateTable{
            {"ADDRESS",
             {"misc.address",
              std::nullopt,
              {{"receiver", "0"},
               {"addressFull", "3"},
               {"city", "4"},
               {"state", "5"},
               {"zipcode", "6"},
               {"country", "7"}}}},
            {"AUTHENTIFIANT", login},
            {"PAYMENTMEAN_PAYPAL", login},
            {"BANKSTATEMENT",
             {"finance.bankaccount",
              std::nullopt,
              {{"BankAccountOwner", "0"},
               {"BankAccountBank", "4"},
               {"BankAccountBIC", "8"},
               {"BankAccountIBAN", "9"}}}},
            {"DRIVERLICENCE",
             {"license.driving",
              std::nullopt,
              {{"Fullname", "0"},
               {"Number", "1"},
               {"ExpireDate", "5"},
               {"DeliveryDate", "6"},
               {"Sex", "8"},
               {"DateOfBirth", "9"}}}},
            {"EMAIL", {"computer.emailaccount", std::nullopt, {{"email", "0"}, {"username", "1"}, {"password", "2"}}}},
            {"IDCARD",
             {"misc.identity",
              std::nullopt,
              {{"Fullname", "1"}, {"Number", "2"}, {"DeliveryDate", "5"}, {"ExpireDate", "6"}}}},
            {"IDENTITY", identity},
            {"COMPANY", identity},
            {"PASSPORT",
             {"travel.passport",
              std::nullopt,
              {{"Fullname", "0"},
               {"Number", "2"},
               {"DateOfBirth", "5"},
               {"DeliveryPlace", "6"},
               {"DeliveryDate", "7"},
               {"ExpireDate", "8"},
               {"Sex", "14"}}}},
            {"PAYMENTMEANS_CREDITCARD",
             {"creditcard.default", std::nullopt, {{"owner", "0"}, {"cardNumber", "1"}, {"bank", "6"}}}},
            {"PHONE", {"misc.contact", std::nullopt, {{"name 1", "0"}, {"name 2", "1"}}}},
            {"SOCIALSECURITYSTATEMENT",
             {"misc.socialsecurityno",
              std::nullopt,
              {{"SocialSecurityFullname", "0"}, {"SocialSecurityNumber", "1"}, {"DateOfBirth", "2"}}}},
            {"FISCALSTATEMENT", {"finance.other", std::nullopt, {{"FiscalNumber", "0"}, {"TeledeclarantNumber", "1"}}}},
        };
    }();
    return table;
}

ParseResult DashlaneJSON::Parse(const std::string& file, const std::string&)
{
    ImportDocument document;
    return document.run([&] {
        const nlohmann::json top = parseJsonText(readWholeFile(file));
        requireObject(top, "The export");
        // The JSON object keeps its members sorted by key, so sections are handled in that order,
        // not in the order of the file.
        for (const auto& [section, records] : top.items()) {
            requireArray(records, "The section " + section);
            card(section, records, document);
        }
    });
}

// Needs at least one record, because the fallback reads records.front(); card returns early on an
// empty list before calling this.
std::pair<std::string, std::string> DashlaneJSON::templateOf(const std::string& section,
                                                             const nlohmann::json& records) const
{
    if (const TemplateEntry* entry = templateEntry(section))
        return {entry->templateUid, categoryOf(entry->templateUid)};
    // An unknown section: the first record's keys decide for all of them.
    std::vector<std::string> keys;
    for (const auto& member : requireObject(records.front(), "A record of " + section).items())
        keys.push_back(member.key());
    return DetectTemplate(keys);
}

void DashlaneJSON::card(const std::string& section, const nlohmann::json& records, ImportDocument& document) const
{
    if (records.empty())
        return;
    // Settled once for the whole section, so with an unknown section a later record with quite
    // different keys still gets the template found from the first one.
    const auto [templateUid, category] = templateOf(section, records);
    const auto titleKey = titleKeys().find(section);
    for (const nlohmann::json& record : records) {
        requireObject(record, "A record of " + section);
        nlohmann::json item = {{"template_type", templateUid}, {"category", category}};
        if (titleKey != titleKeys().end()) {
            const auto title = record.find(titleKey->second);
            // The title value is copied as it stands, whatever its JSON kind; a record without the
            // key gets a null title.
            item["title"] = title == record.end() ? nlohmann::json(nullptr) : *title;
        } else {
            item["title"] = sectionTitle(section);
        }
        // For AUTHENTIFIANT a non-empty "note" wins and "PersonalNote" is the fallback; other
        // sections read "PersonalNote" alone. With no text found, the item has no "note" member at
        // all.
        std::optional<std::string> note;
        if (section == "AUTHENTIFIANT")
            note = noteText(record, "note");
        if (!note)
            note = noteText(record, "PersonalNote");
        if (note)
            item["note"] = *note;
        item["fields"] = fields(section, record);
        document.addItem(item);
    }
}

nlohmann::json DashlaneJSON::fields(const std::string& section, const nlohmann::json& record) const
{
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [key, value] : record.items()) {
        if (neverAField(key))
            continue;
        // A "NO_TYPE" value means no field. A null passes this block and is kept as a field with a
        // null value; any other non-text value is reported as a failure of kind.
        if (key == "Sex" && !value.is_null()) {
            if (!value.is_string())
                kindFailure("\"Sex\"", "text", value);
            if (value == "NO_TYPE")
                continue;
        }
        // Drops empty text alone: numbers, booleans, nulls and nested values stay as they are.
        if (value.is_string() && value.get_ref<const std::string&>().empty())
            continue;
        // The title-cased form is for the label. Type and uid are looked up with the raw key,
        // because the template table lists raw keys: "cardNumber" in PAYMENTMEANS_CREDITCARD gives
        // uid 1.
        nlohmann::json field = {{"label", toTitle(key)}, {"value", value}, {"type", FieldType(key)}};
        const FieldUidResult uid = FieldUid(key, section);
        // Without a match the "uid" member is left out. That holds for each key of a section that
        // has no template entry.
        if (uid.found)
            field["uid"] = uid.uid;
        // A card's security code is its CVC, though its name types as something else.
        if (key == "securityCode")
            field["sensitive"] = true;
        markSensitive(field);
        list.push_back(std::move(field));
    }
    // When no key qualifies, the result is an empty array, not null.
    return list;
}

} // namespace ImportHelper
