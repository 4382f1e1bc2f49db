/*
 * Converts a CSV export with a header row into items whose template is taken from the record type
 * or inferred from the filled columns. Parse() reads all rows and collects their tags before it
 * builds the folder map, and only then calls card() for each row. card() runs chooseTemplate()
 * first, because that sets cardType, which fields() uses to find the field uids. tagsOf() serves
 * both the building of the folders and the later lookup, so both see the same cleaned name.
 */
#include "onepasswordcsv/OnePasswordCSV.h"

#include "importer/ImportDocument.h"
#include "utils/ImportFailure.h"
#include "utils/InputDecoding.h"
#include "utils/InputFile.h"
#include "utils/Strings.h"
#include "utils/TextCase.h"

#include <algorithm>

namespace ImportHelper {

namespace {

constexpr const char* kBom = "\xEF\xBB\xBF";

const std::vector<std::string>& skipList()
{
    static const std::vector<std::string> names = {
        "uuid",  "UUID",       "Created Date", "Modified Date", "Tags",  "tags",    "TAGS",     "Title",
        "TITLE", "title",      "Titel",        "Notes",         "NOTES", "Notizen", "Notities", "notesPlain",
        "Type",  "autosubmit", "AUTOSUBMIT",   "scope",         "SCOPE", "ainfo",   "ps"};
    return names;
}

bool isSkipped(const std::string& name)
{
    // The comparison is exact and case-sensitive, which is why the list spells out several forms
    // of one name.
    const auto& names = skipList();
    return std::find(names.begin(), names.end(), name) != names.end();
}

int autoSubmit(const std::string& value)
{
    return value == "Always" ? 1 : 0; // "Default", "Never" and anything else: 0
}

// Strips the list wrapping, so "{(Work, Home)}" becomes the one folder name "Work, Home"; it is
// not split at the comma.
std::string trimTags(const std::string& tags)
{
    return trimSpace(replaceAll(replaceAll(replaceAll(tags, "{(", ""), ")}", ""), "\n", ""));
}

std::string fixFieldLabel(const std::string& name)
{
    // The check guarantees that the split has a second part. "LOGIN:USERNAME" gives "USERNAME".
    if (!contains(name, ":"))
        return name;
    return split(name, ":")[1];
}

std::string removeTimeFromDate(const std::string& value) { return before(value, " "); }

// Presence decides, not content: a column that exists but is empty still wins over later names.
// The pointer refers into the row and is valid only as long as the row is.
const std::string* firstPresent(const RowRecord& row, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        const auto found = row.find(name);
        if (found != row.end())
            return &found->second;
    }
    return nullptr;
}

// The export is standard CSV; some writers escape quotes with a backslash
// instead of doubling them. Only a file that does not read as standard CSV is
// read again that way, so that a value ending in a backslash stays exact.
std::vector<CsvRecord> readRecords(const std::string& text)
{
    try {
        return CsvReader(text).readAll();
    } catch (const ImportFailure&) {
        // Without a backslash-quote the replacement would change nothing and the second reading
        // would fail as well, so the first failure is passed on.
        if (!contains(text, "\\\""))
            throw;
        return CsvReader(replaceAll(text, "\\\"", "\"\"")).readAll();
    }
}

} // namespace

ParseResult OnePasswordCSV::Parse(const std::string& file, const std::string&)
{
    ImportDocument document;
    return document.run([&] {
        std::string content;
        try {
            content = readWholeFile(file);
        } catch (const ImportFailure& failure) {
            if (failure.details().is_object() && failure.details().contains("Op"))
                throw ImportFailure::text("Invalid file format");
            throw; // the size limit keeps its own message
        }
        std::vector<CsvRecord> records = content.empty() ? std::vector<CsvRecord>() : readRecords(decodeInput(content));
        if (records.empty() || records[0].empty())
            throw ImportFailure::text("The file has no header row");
        std::string& first = records[0].front();
        // A byte-order mark left on the first header name would make lookups by that name, such as
        // "Title", miss.
        if (first.size() > 3 && startsWith(first, kBom))
            first = replaceAll(first, kBom, "");

        std::vector<RowRecord> rows;
        std::vector<FolderPath> paths;
        for (size_t i = 1; i < records.size(); ++i) {
            // The record is moved into the row and must not be read again; the header record stays
            // intact for the following rows and for uniqueColumns().
            rows.push_back(makeRow(records[0], std::move(records[i])));
            const std::string tags = tagsOf(rows.back());
            if (!tags.empty())
                paths.push_back({tags});
        }
        folders = GenerateFoldersMap(paths);
        const std::vector<std::string> columns = uniqueColumns(records[0]);
        for (const RowRecord& row : rows)
            document.addItem(card(row, columns));
        document.setFolders(folders);
    });
}

std::string OnePasswordCSV::tagsOf(const RowRecord& row) const
{
    const std::string* tags = firstPresent(row, {"tags", "Tags", "TAGS"});
    return tags ? trimTags(*tags) : std::string();
}

// A known "Type" decides at once; otherwise the names of the filled columns do. Each way out sets
// or clears cardType, so nothing carries over from the previous row.
std::pair<std::string, std::string> OnePasswordCSV::chooseTemplate(const RowRecord& row,
                                                                   const std::vector<std::string>& columns)
{
    const std::string& type = cell(row, "Type");
    if (const TemplateEntry* entry = type.empty() ? nullptr : templateEntry(type)) {
        cardType = type;
        return {entry->templateUid, categoryOf(entry->templateUid)};
    }

    std::string detection;
    for (const std::string& column : columns) {
        if (!cell(row, column).empty())
            detection += column;
    }
    // Highest score wins; on a tie the first key in byte order, so a file
    // always imports the same way.
    size_t best = 0;
    const std::pair<const std::string, TemplateEntry>* winner = nullptr;
    for (const auto& candidate : TemplateMap) {
        size_t score = 0;
        for (const auto& label : candidate.second.fields) {
            // Labels are searched as substrings of the joined column names. Filled "USERNAME" and
            // "PASSWORD" columns give "USERNAMEPASSWORD": "Login" scores 3 through USERNAME, PASS
            // and PASSWORD, and "Wireless Router" scores 3 through NAME, USERNAME and PASSWORD.
            // "Login" is the earlier key and wins, since a later candidate needs a strictly higher
            // score.
            if (contains(detection, label.first))
                ++score;
        }
        if (score > best) {
            best = score;
            winner = &candidate;
        }
    }
    if (winner) {
        cardType = winner->first;
        return {winner->second.templateUid, categoryOf(winner->second.templateUid)};
    }
    if (contains(detection, "notes")) {
        cardType = "Secure Note";
        return {"note.default", "note"};
    }
    cardType.clear();
    return {"misc.other", "misc"};
}

nlohmann::json OnePasswordCSV::card(const RowRecord& row, const std::vector<std::string>& columns)
{
    nlohmann::json item = nlohmann::json::object();
    // Called before fields(), which reads the cardType set here.
    const auto [templateUid, category] = chooseTemplate(row, columns);
    item["template_type"] = templateUid;
    item["category"] = category;
    const auto submit = row.find("autosubmit");
    item["auto_submit"] = submit == row.end() ? 0 : autoSubmit(submit->second);
    if (const std::string* note = firstPresent(row, {"Notes", "NOTES", "Notizen", "Notities", "notesPlain"}))
        item["note"] = *note;
    const std::string* title = firstPresent(row, {"Title", "TITLE", "title", "Type", "ainfo", "Titel"});
    item["title"] = title ? *title : std::string();
    item["fields"] = fields(row, columns);

    nlohmann::json list = nlohmann::json::array();
    const std::string tags = tagsOf(row);
    if (const FolderEntry* folder = tags.empty() ? nullptr : folders.find({tags}))
        list.push_back({{"puid", folder->puid}, {"uuid", folder->uuid}});
    item["folders"] = std::move(list);
    return item;
}

nlohmann::json OnePasswordCSV::fields(const RowRecord& row, const std::vector<std::string>& columns) const
{
    const TemplateEntry* entry = cardType.empty() ? nullptr : templateEntry(cardType);
    nlohmann::json list = nlohmann::json::array();
    for (const std::string& column : columns) {
        const std::string& value = cell(row, column);
        if (column == "urls") {
            const std::vector<std::string> lines = split(value, "\n");
            for (size_t i = 0; i < lines.size(); ++i) {
                nlohmann::json field = {{"label", "Website"}, {"value", lines[i]}, {"sensitive", 0}, {"type", "url"}};
                // Only the first website takes the template's uid; further lines become fields
                // without one.
                if (i == 0 && entry) {
                    const auto uid = entry->fields.find("WEBSITE");
                    if (uid != entry->fields.end())
                        field["uid"] = uid->second;
                }
                list.push_back(std::move(field));
            }
            continue;
        }
        if (isSkipped(column) || value.empty() || contains(column, "section"))
            continue;

        // The part from "(" on is dropped before the prefix up to ":" is, and the stems "p" and
        // "e" override the type derived from the label.
        const std::string stem = before(column, "(");
        const std::string base = fixFieldLabel(stem);
        const std::string label = trimSpace(toTitle(base));
        std::string type = FieldType(label);
        if (stem == "p")
            type = "password";
        else if (stem == "e")
            type = "email";
        // The time is cut only for columns whose name contains upper-case "DATE" or "FROM":
        // "2021-03-04 00:00:00" under "EXPIRY DATE" becomes "2021-03-04".
        nlohmann::json field = {
            {"label", label},
            {"value", contains(base, "DATE") || contains(base, "FROM") ? removeTimeFromDate(value) : value},
            {"type", type},
            {"sensitive", isSecret(type, label) ? 1 : 0},
        };
        if (entry) {
            // The label is upper-cased because the template keys are. A label the template lacks
            // gets an empty uid, while an item without a template entry has no "uid" key at all.
            const auto uid = entry->fields.find(toUpper(label));
            field["uid"] = uid == entry->fields.end() ? std::string() : uid->second;
        }
        list.push_back(std::move(field));
    }
    return list;
}

} // namespace ImportHelper
