/*
 * Imports a CSV file whose header names the fields, using a card type chosen by the caller. Parse
 * sets up the members that the const helpers read: ty, excludeField, header and folders. It cleans
 * the header first, then builds the folder map from the Tags cells, and then makes one item per
 * row, so card and its helpers must not run before those steps. card fills the fixed members of an
 * item, fields turns the remaining cells into a list in header order, and folderUuids links the
 * item to the folders.
 */
#include "genericcsv/GenericCsv.h"

#include "importer/ImportDocument.h"
#include "utils/ImportFailure.h"
#include "utils/InputDecoding.h"
#include "utils/Strings.h"
#include "utils/TextCase.h"

#include <algorithm>

namespace ImportHelper {

namespace {

constexpr const char* kBom = "\xEF\xBB\xBF";

// Column names of another language that stand for the English ones.
const std::map<std::string, std::map<std::string, std::string>>& labelTranslations()
{
    static const std::map<std::string, std::map<std::string, std::string>> table = {
        {"de", {{"Wachtwoord", "password"}}},
    };
    return table;
}

// Turns a list of uid with labels into the label-to-uid map that lookups need: {"2", {"cvv",
// "cvc"}} gives "cvv" -> 2 and "cvc" -> 2. If a label were listed under two uids, the later one
// would win.
TemplateEntry entry(const std::string& templateUid, std::optional<std::string> title,
                    const std::vector<std::pair<std::string, std::vector<std::string>>>& uids)
{
    TemplateEntry result{templateUid, std::move(title), {}};
    for (const auto& [uid, labels] : uids) {
        for (const auto& label : labels)
            result.fields[label] = uid;
    }
    return result;
}

// A Tags part names a folder path; an empty part names none.
FolderPath tagPath(const std::string& part) { return split(part, ":"); }

} // namespace

const TemplateTable& GenericCsv::templateTable()
{
    static const TemplateTable table = {
        {"creditcard", entry("creditcard.default", std::nullopt,
                             {{"0", {"cardholder", "owner", "holder"}},
                              {"1", {"number"}},
                              {"2", {"cvv", "cvc"}},
                              {"3", {"pin"}},
                              {"4", {"expiry date", "expiry", "expires"}},
                              {"6", {"bank", "bank name"}},
                              {"8", {"phone", "If lost, call"}},
                              {"10", {"creditLimit", "credit limit"}},
                              {"11", {"cash limit", "limit"}},
                              {"12", {"interest"}},
                              {"14", {"website", "url"}},
                              {"15", {"username"}},
                              {"16", {"password"}},
                              {"17", {"type", "card type"}},
                              {"18", {"valid from"}}})},
        {"login", entry("login.default", std::nullopt,
                        {{"10", {"username", "login"}},
                         {"11", {"password"}},
                         {"12", {"email", "e-mail"}},
                         {"13", {"url", "website", "website/url", "url/website"}},
                         {"102", {"totp", "totp secret key"}}})},
        {"note", entry("note.default", std::string("title"), {})},
        {"other", entry("misc.other", std::string("title"), {})},
    };
    return table;
}

ParseResult GenericCsv::Parse(const std::string& file, const std::string& cardType)
{
    ImportDocument document;
    return document.run([&] {
        // Checked before the file is read, as no template can be chosen without a card type.
        if (cardType.empty())
            throw ImportFailure::text("Use: -ty login");
        ty = cardType;
        // These columns feed the title, note and folders of the item. Names are compared with
        // their case, so a "TITLE" column becomes an ordinary field.
        excludeField = {"Title", "title", "note", "Note", "Tags"};

        std::vector<CsvRecord> records = DecodingCsv(file).readAll();
        if (records.empty())
            throw ImportFailure::text("The file has no header row");
        // A byte order mark would stick to the first column name, and a leading "Title" column
        // would then not be recognised. It is removed through the reference, before header is
        // copied and before rows are keyed by it. A cell holding nothing but the mark is left as
        // it is.
        std::string& first = records[0].front(); // a CSV record has at least one field
        if (first.size() > 3 && startsWith(first, kBom))
            first = replaceAll(first, kBom, "");
        header = records[0];

        // Folders first, from the records themselves; each row record is made
        // only when its item is, so that one row at a time is held as a table.
        const size_t tags = winningColumn(header, "Tags");
        std::vector<FolderPath> paths;
        // Has to run before the item loop, which moves the records away and would leave no tags to
        // read. Without a Tags column the loop does not start and no paths are gathered.
        for (size_t i = 1; i < records.size() && tags != std::string::npos; ++i) {
            for (const std::string& part : split(cellAt(records[i], tags), "|")) {
                if (!part.empty())
                    paths.push_back(tagPath(part));
            }
        }
        // Must be in place before the first call of card, because folderUuids looks up its uuids
        // here.
        folders = GenerateFoldersMap(paths);
        for (size_t i = 1; i < records.size(); ++i)
            document.addItem(card(makeRow(header, std::move(records[i]))));
        document.setFolders(folders);
    });
}

bool GenericCsv::hasColumn(const std::string& name) const
{
    return std::find(header.begin(), header.end(), name) != header.end();
}

nlohmann::json GenericCsv::card(const RowRecord& row) const
{
    // Looked up per row, so an unknown card type fails at the first data row.
    const TemplateEntry* entry = templateEntry(ty);
    if (!entry)
        throw ImportFailure::text("Unknown card type: " + ty);
    return {{"template_type", entry->templateUid},
            {"category", categoryOf(entry->templateUid)},
            {"title", cell(row, hasColumn("Title") ? "Title" : "title")},
            {"fields", fields(row)},
            {"note", cell(row, hasColumn("Note") ? "Note" : "note")},
            {"folders", folderUuids(cell(row, "Tags"))}};
}

nlohmann::json GenericCsv::folderUuids(const std::string& tags) const
{
    nlohmann::json uuids = nlohmann::json::array();
    for (const std::string& part : split(tags, "|")) {
        // Splits just as Parse did when it built the folders, so the paths match. "Work|Home:Bank"
        // asks for the path Work and for Bank inside Home, and gives up to two uuids; a path
        // without a uuid is skipped.
        const std::string uuid = folders.uuidOf(tagPath(part));
        if (!uuid.empty())
            uuids.push_back(uuid);
    }
    return uuids;
}

// Template labels are matched by exact text, so the caller passes the name in lower case:
// "Username" with card type login arrives as "username" and gives uid 10.
std::string GenericCsv::uidOf(const std::string& lowerName) const { return FieldUid(lowerName, ty).uid; }

nlohmann::json GenericCsv::fields(const RowRecord& row) const
{
    // One slot per header column. The row is walked in its own order, and the slots put the fields
    // back into header order.
    std::vector<nlohmann::json> slots(header.size());
    // The end iterator stands for no translation, both for English and for a language without a
    // table.
    const auto translations = Language == "en" ? labelTranslations().end() : labelTranslations().find(Language);

    for (const auto& [name, value] : row) {
        if (value.empty() || std::find(excludeField.begin(), excludeField.end(), name) != excludeField.end())
            continue;
        nlohmann::json field;
        const std::string type = FieldType(name);
        if (startsWith(name, "*")) {
            // The star is a marker, not part of the label: "*Code" is labelled "Code" and flagged
            // whatever its type.
            field["label"] = name.substr(1);
            field["sensitive"] = 1;
        } else {
            field["label"] = name;
            field["sensitive"] = IsSensitive(toLower(name)) || isSecret(type, name);
        }
        field["value"] = value;
        field["type"] = type;
        field["uid"] = uidOf(toLower(name));

        // A header with a known English counterpart takes its type, uid and sensitive flag from
        // that name, replacing those set above. Label and value stay as they are in the file.
        if (translations != labelTranslations().end()) {
            const auto english = translations->second.find(name);
            if (english != translations->second.end()) {
                const std::string englishType = FieldType(english->second);
                field["sensitive"] = IsSensitive(toLower(english->second)) || isSecret(englishType, english->second);
                field["type"] = englishType;
                field["uid"] = uidOf(toLower(english->second));
            }
        }
        // Relies on each name in the row also being in header; otherwise the index would lie one
        // past the last slot. A repeated name maps to its first column.
        const size_t at = static_cast<size_t>(std::find(header.begin(), header.end(), name) - header.begin());
        slots[at] = std::move(field);
    }

    nlohmann::json list = nlohmann::json::array();
    for (nlohmann::json& slot : slots) {
        // A slot is still null when its column was empty or excluded.
        if (!slot.is_null())
            list.push_back(std::move(slot));
    }
    if (list.empty())
        return nullptr;
    return list;
}

} // namespace ImportHelper
