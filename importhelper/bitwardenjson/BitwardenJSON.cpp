/*
 * Converts a JSON export into an import document, checking the shape of the data as it goes. Parse
 * collects all folder names, builds the folder map and passes each item to card, which chooses a
 * Kind by the item's type number and fills in title, favorite, note and folder. The values come
 * from fields, which relies on card having checked the type. Data of the wrong shape raises a
 * failure inside the function given to ImportDocument's run. m_folderNames and m_folders must be
 * filled before card is called, since it resolves folders through them.
 */
#include "bitwardenjson/BitwardenJSON.h"

#include "importer/ImportDocument.h"
#include "utils/ImportFailure.h"
#include "utils/InputFile.h"
#include "utils/JsonInput.h"
#include "utils/Strings.h"
#include "utils/TextCase.h"

#include <map>

namespace ImportHelper {

namespace {

struct Kind {
    const char* templateUid;
    const char* member; // the item member that holds the kind's values
    // Each name is both the member read from the item's values and the key looked up in the
    // template table, so the spelling must agree in both places. The order is the order of the
    // output. "expiry date" and "street" are not read from the export but put together in fields.
    std::vector<std::string> names;
};

// The pointer leads into a static map and stays valid for the whole run; it is null for a type
// other than 1 to 4.
const Kind* kindOf(int type)
{
    static const std::map<int, Kind> kinds = {
        {1, {"login.default", "login", {"username", "password", "totp"}}},
        {2, {"note.default", "secureNote", {}}},
        {3, {"creditcard.default", "card", {"cardholderName", "brand", "number", "expiry date", "code"}}},
        {4,
         {"identity.default",
          "identity",
          {"title", "firstName", "middleName", "lastName", "street", "city", "state", "postalCode", "country",
           "company", "email", "phone", "ssn", "username", "passportNumber", "licenseNumber"}}},
    };
    const auto found = kinds.find(type);
    return found == kinds.end() ? nullptr : &found->second;
}

// Card members typed by their lower-cased label.
const std::map<std::string, std::string>& cardTypes()
{
    static const std::map<std::string, std::string> table = {
        {"cardholdername", "ccName"}, {"brand", "ccType"}, {"number", "ccNumber"},
        {"expiry date", "ccExpiry"},  {"code", "ccPin"},
    };
    return table;
}

std::string textOrEmpty(const nlohmann::json& record, const char* name, const std::string& what)
{
    return optionalText(record, name, what);
}

} // namespace

const TemplateTable& BitwardenJSON::templateTable()
{
    // Kind names are looked up here with their case kept, custom fields by their lower-cased
    // label. A key with a capital, such as "firstName", can therefore be reached only by a Kind
    // name. "passportNumber" and "licenseNumber" have no key, so those identity fields are listed
    // without a uid.
    static const TemplateTable table = {
        {"login",
         {"login.default",
          std::nullopt,
          {{"username", "10"},
           {"password", "11"},
           {"e-mail", "12"},
           {"url", "13"},
           {"phone", "14"},
           {"security question", "15"},
           {"security answer", "16"},
           {"additional details", "101"},
           {"totp", "102"}}}},
        {"card",
         {"creditcard.default",
          std::nullopt,
          {{"cardholderName", "0"},
           {"number", "1"},
           {"code", "2"},
           {"pin", "3"},
           {"expiry date", "4"},
           {"issuing bank", "6"},
           {"issued on", "7"},
           {"transaction password", "9"},
           {"credit limit", "10"},
           {"withdrawal limit", "11"},
           {"interest rate", "12"},
           {"website", "14"},
           {"additional details", "14"},
           {"username", "15"},
           {"login password", "16"},
           {"brand", "17"},
           {"valid from", "18"},
           {"internet banking", "103"}}}},
        {"identity",
         {"identity.default",
          std::nullopt,
          {{"title", "129"},
           {"firstName", "130"},
           {"middleName", "131"},
           {"lastName", "132"},
           {"company", "137"},
           {"street", "143"},
           {"city", "144"},
           {"state", "145"},
           {"country", "146"},
           {"postalCode", "147"},
           {"phone", "151"},
           {"username", "164"},
           {"email", "165"},
           {"ssn", "212"}}}},
    };
    return table;
}

ParseResult BitwardenJSON::Parse(const std::string& file, const std::string&)
{
    // Both are reset so that a second Parse on the same object does not see folders of the file
    // before.
    m_folderNames.clear();
    m_folders = FolderMap();
    ImportDocument document;
    return document.run([&] {
        const nlohmann::json top = parseJsonText(readWholeFile(file));
        requireObject(top, "The export");
        const nlohmann::json* folderList = valueOf(top, "folders");
        // The list must be present even when no item is in a folder; an empty array is enough.
        if (!folderList)
            throw ImportFailure::text("The export has no folder list");
        requireArray(*folderList, "\"folders\"");

        std::vector<std::string> names;
        for (const nlohmann::json& folder : *folderList) {
            requireObject(folder, "A folder");
            const nlohmann::json* name = valueOf(folder, "name");
            // Checked for every folder here, which lets card read a folder's name later without
            // testing it again.
            if (!name || !name->is_string())
                throw ImportFailure::text("A folder has no name");
            names.push_back(name->get<std::string>());
        }
        // All names go in before any is split, because a child may come before its parent in the
        // list.
        m_folderNames.insert(names.begin(), names.end());
        std::vector<FolderPath> paths;
        for (const std::string& name : names)
            paths.push_back(folderPath(name));
        m_folders = GenerateFoldersMap(paths);

        const nlohmann::json* items = valueOf(top, "items");
        if (!items)
            throw ImportFailure::text("The export has no item list");
        // The first item of the wrong shape ends the loop with its failure; it is not skipped in
        // favour of the next.
        for (const nlohmann::json& item : requireArray(*items, "\"items\""))
            document.addItem(card(requireObject(item, "An item"), *folderList));
        document.setFolders(m_folders);
    });
}

// "Work/Mail" is Mail inside Work only when the export has a folder named Work.
FolderPath BitwardenJSON::folderPath(const std::string& name) const
{
    FolderPath parts = split(name, "/");
    // Only the first part has to exist as a folder: with "Work" present, "Work/Mail/Old" becomes
    // three levels. A name without "/" gives the same single part either way.
    if (parts.size() > 1 && m_folderNames.count(parts.front()))
        return parts;
    return {name};
}

nlohmann::json BitwardenJSON::card(const nlohmann::json& item, const nlohmann::json& folderList) const
{
    const nlohmann::json* type = valueOf(item, "type");
    if (!type || !type->is_number())
        throw ImportFailure::text("An item has no type");
    const double number = type->get<double>();
    // The type is compared as a number, so 1.0 counts as 1, while 1.5 is cut to 1, differs from it
    // and is rejected rather than taken for a login.
    const Kind* kind = number == static_cast<int>(number) ? kindOf(static_cast<int>(number)) : nullptr;
    if (!kind)
        throw ImportFailure::text("An item has the unknown type " + type->dump());

    nlohmann::json record = {{"template_type", kind->templateUid}, {"category", categoryOf(kind->templateUid)}};
    const std::string name = optionalText(item, "name", "An item's \"name\"");
    // An item without a name gets no "title" member at all, not an empty one.
    if (!name.empty())
        record["title"] = name;
    // Must follow the type check above: fields reads the type again and uses its Kind without
    // testing for null.
    record["fields"] = fields(item, kind->templateUid);

    int favorite = 0;
    if (const nlohmann::json* flag = valueOf(item, "favorite")) {
        if (!flag->is_boolean())
            kindFailure("An item's \"favorite\"", "a boolean", *flag);
        favorite = flag->get<bool>() ? 1 : 0;
    }
    record["favorite"] = favorite;
    // Copied as the JSON value it is, without requiring text.
    if (const nlohmann::json* notes = valueOf(item, "notes"))
        record["note"] = *notes;

    // Absent and null identifiers are alike, so an item outside every folder
    // meets a folder without one.
    const nlohmann::json none;
    const nlohmann::json* folderId = valueOf(item, "folderId");
    std::optional<std::string> folderName;
    // There is no early exit, so if several folders share the identifier the last one in the list
    // decides.
    for (const nlohmann::json& folder : folderList) {
        const nlohmann::json* id = valueOf(folder, "id");
        if ((id ? *id : none) == (folderId ? *folderId : none))
            folderName = folder.at("name").get<std::string>();
    }
    nlohmann::json folders = nlohmann::json::array();
    if (folderName) {
        // folderPath gives the same parts here as it did when Parse built the map, so the lookup
        // matches. An unknown path leaves "folders" an empty array.
        const std::string uuid = m_folders.uuidOf(folderPath(*folderName));
        if (!uuid.empty())
            folders.push_back(uuid);
    }
    record["folders"] = std::move(folders);
    return record;
}

nlohmann::json BitwardenJSON::fields(const nlohmann::json& item, const std::string& templateUid) const
{
    // Cutting to int loses nothing, since card accepts whole numbers only.
    const int type = static_cast<int>(item.at("type").get<double>());
    const Kind* kind = kindOf(type);
    const std::string kindKey = type == 1 ? "login" : type == 3 ? "card" : type == 4 ? "identity" : "";
    nlohmann::json list = nlohmann::json::array();

    // A copy of the item's values, so the combined members below can be added without changing the
    // parsed export.
    nlohmann::json values = nlohmann::json::object();
    if (!kind->names.empty()) {
        // A kind's values may be missing altogether; then it has no named fields.
        if (const nlohmann::json* member = valueOf(item, kind->member))
            values = requireObject(*member, std::string("An item's \"") + kind->member + "\"");
    }
    if (type == 3) {
        const std::string month = textOrEmpty(values, "expMonth", "\"expMonth\"");
        const std::string year = textOrEmpty(values, "expYear", "\"expYear\"");
        // Month "4" and year "2030" give "4/2030". With only one of them the slash stays, as in
        // "/2030"; with neither, the text is empty.
        values["expiry date"] = month.empty() && year.empty() ? std::string() : month + "/" + year;
    } else if (type == 4) {
        const std::string lines[] = {textOrEmpty(values, "address1", "\"address1\""),
                                     textOrEmpty(values, "address2", "\"address2\""),
                                     textOrEmpty(values, "address3", "\"address3\"")};
        const bool empty = lines[0].empty() && lines[1].empty() && lines[2].empty();
        // As soon as one line has text all three are joined in their places: "1 High St", nothing
        // and "York" give "1 High St, , York".
        values["street"] = empty ? std::string() : lines[0] + ", " + lines[1] + ", " + lines[2];
    }

    const TemplateEntry* entry = templateEntry(kindKey);
    for (const std::string& name : kind->names) {
        const nlohmann::json* value = valueOf(values, name.c_str());
        // A missing value produces no field, not an empty one.
        if (!value)
            continue;
        const std::string label = toTitle(name);
        nlohmann::json field = {{"label", label}, {"value", *value}, {"type", typeOfField(label, templateUid)}};
        if (entry) {
            // Uses the name from Kind, not the label, because the label has been title-cased and
            // would miss keys such as "cardholderName".
            const auto uid = entry->fields.find(name);
            if (uid != entry->fields.end())
                field["uid"] = uid->second;
        }
        markSensitive(field);
        list.push_back(std::move(field));
    }

    if (type == 1) {
        if (const nlohmann::json* uris = valueOf(values, "uris")) {
            requireArray(*uris, "\"uris\"");
            for (size_t i = 0; i < uris->size(); ++i) {
                const nlohmann::json& address = requireObject((*uris)[i], "An address");
                const nlohmann::json* uri = valueOf(address, "uri");
                if (!uri)
                    continue;
                nlohmann::json field = {{"label", "Url"}, {"value", *uri}, {"type", FieldType("Url")}};
                // Position in the array counts, not the number of fields added: if the first
                // address has no "uri", no later one takes over the uid. This branch runs for
                // logins only, whose table has the "url" key.
                if (i == 0)
                    field["uid"] = entry->fields.at("url");
                list.push_back(std::move(field));
            }
        }
    }

    if (const nlohmann::json* custom = valueOf(item, "fields")) {
        // Counts from 0, unlike the CSV importer. A nameless field uses up its number before its
        // value is checked, so of three such fields with the second lacking a value, "Field 0" and
        // "Field 2" remain.
        int unnamed = 0;
        for (const nlohmann::json& entryValue : requireArray(*custom, "An item's \"fields\"")) {
            const nlohmann::json& customField = requireObject(entryValue, "A custom field");
            std::string label;
            if (valueOf(customField, "name"))
                label = toTitle(optionalText(customField, "name", "A custom field's \"name\""));
            else
                label = "Field " + std::to_string(unnamed++);
            const nlohmann::json* value = valueOf(customField, "value");
            if (!value)
                continue;
            // Custom fields are typed by FieldType directly, so a custom "Number" on a card is not
            // given a type from cardTypes.
            nlohmann::json field = {{"label", label}, {"value", *value}, {"type", FieldType(label)}};
            if (entry) {
                // Lower-casing lets a custom field share a template uid whatever its case:
                // "Security Question" on a login finds "security question" and gets 15.
                const auto uid = entry->fields.find(toLower(label));
                if (uid != entry->fields.end())
                    field["uid"] = uid->second;
            }
            // Type 1 is a hidden field: its value is a secret.
            if (const nlohmann::json* hidden = valueOf(customField, "type")) {
                if (!hidden->is_number())
                    kindFailure("A custom field's \"type\"", "a number", *hidden);
                // Sets the mark from the export's own flag, independent of the label; any other
                // number sets nothing here.
                if (hidden->get<double>() == 1)
                    field["sensitive"] = true;
            }
            markSensitive(field);
            list.push_back(std::move(field));
        }
    }
    return list;
}

std::string BitwardenJSON::typeOfField(const std::string& label, const std::string& templateUid) const
{
    // Only cards use the special types: "Number" becomes "ccNumber" there, while for the other
    // kinds, and for card labels not in the table, FieldType decides.
    if (templateUid == "creditcard.default") {
        const auto found = cardTypes().find(toLower(label));
        if (found != cardTypes().end())
            return found->second;
    }
    return FieldType(label);
}

} // namespace ImportHelper
