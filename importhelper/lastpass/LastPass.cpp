/*
 * Turns a CSV export into items with a template, fields, a note and folders. Parse() goes over the
 * records twice: first it cleans the grouping cells and builds the folder map, then it hands the
 * rows to card(). For each row chooseTemplate() sets cardType, which noteFields() and addUid()
 * read later. Both cardType and folders live in the importer object, so card() depends on what
 * Parse() and chooseTemplate() left there.
 */
#include "lastpass/LastPass.h"

#include "importer/CsvRowItems.h"
#include "importer/ImportDocument.h"
#include "utils/InputDecoding.h"
#include "utils/Strings.h"
#include "utils/TextCase.h"

#include <set>

namespace ImportHelper {

namespace {

constexpr char kMarker = '\x10';

// The export prefixes some cells with 0x10 control characters.
std::string cleanMarkers(const std::string& value)
{
    // Only a leading marker triggers the cleaning, but then every marker goes: "\x10a\x10b"
    // becomes "ab", while "a\x10b" is returned unchanged.
    if (value.empty() || value.front() != kMarker)
        return value;
    return replaceAll(value, std::string(1, kMarker), "");
}

bool isTypedNote(const std::string& extra) { return startsWith(extra, "NoteType"); }

FolderPath groupingPath(const std::string& grouping) { return split(grouping, "\\"); }

} // namespace

ParseResult LastPass::Parse(const std::string& file, const std::string&)
{
    ImportDocument document;
    return document.run([&] {
        std::vector<CsvRecord> records = DecodingCsv(file).readAll();
        if (records.empty())
            return;
        // Groupings are cleaned in place, so the item's folder is looked up
        // with the cleaned text too.
        const size_t grouping = winningColumn(records[0], "grouping");
        std::vector<FolderPath> paths;
        std::set<std::string> seen;
        // Record 0 is the header. Without a grouping column the index is npos, the loop does not
        // run and the folder map is built from no paths.
        for (size_t i = 1; i < records.size() && grouping != std::string::npos; ++i) {
            if (grouping >= records[i].size())
                continue;
            std::string& text = records[i][grouping];
            text = cleanMarkers(text);
            // The insert is tested last, so only usable groupings enter the set and a repeated one
            // adds its path once.
            if (!text.empty() && text != "(none)" && seen.insert(text).second)
                paths.push_back(groupingPath(text));
        }
        // card() looks up folder uuids in this map, so it has to be filled before the rows are
        // processed.
        folders = GenerateFoldersMap(paths);
        addRowItems(
            document, std::move(records),
            [this](const RowRecord& row, const std::vector<std::string>& columns) { return card(row, columns); });
        document.setFolders(folders);
    });
}

// Also sets cardType for the row. "NoteType:Server\nPort:22" is cut to "NoteType:Server", whose
// second part "Server" selects computer.server. A note type without a template entry leaves
// cardType empty, and card() then writes neither template_type nor category.
LastPass::TemplateChoice LastPass::chooseTemplate(const std::string& extra)
{
    if (!isTypedNote(extra)) {
        cardType = "Login";
        return {true, "login.default"};
    }
    cardType.clear();
    const std::vector<std::string> parts = split(before(extra, "\n"), ":");
    if (parts.size() < 2 || parts[1].empty())
        return {};
    const TemplateEntry* entry = templateEntry(parts[1]);
    if (!entry)
        return {};
    cardType = parts[1];
    return {true, entry->templateUid};
}

nlohmann::json LastPass::card(const RowRecord& row, const std::vector<std::string>& columns)
{
    nlohmann::json item = nlohmann::json::object();
    const std::string& extra = cell(row, "extra");
    // Has to run before fields(), which would otherwise work with the cardType of the previous
    // row.
    const TemplateChoice choice = chooseTemplate(extra);
    if (choice.found) {
        item["template_type"] = choice.templateUid;
        item["category"] = categoryOf(choice.templateUid);
    }
    item["title"] = cell(row, "name");
    item["fields"] = fields(row, columns);
    item["favorite"] = cell(row, "fav") == "1" ? 1 : 0;
    item["note"] = cardNote(extra);
    nlohmann::json uuids = nlohmann::json::array();
    const std::string uuid = folders.uuidOf(groupingPath(cell(row, "grouping")));
    if (!uuid.empty())
        uuids.push_back(uuid);
    item["folders"] = std::move(uuids);
    return item;
}

// Values are taken exactly as exported: a password that happens to look like a
// quoted literal keeps its quotes.
std::string LastPass::cardNote(const std::string& extra) const
{
    if (!isTypedNote(extra))
        return extra;
    // In a typed note the note text is what follows the first "Notes:"; 6 is the length of that
    // marker.
    const size_t at = extra.find("Notes:");
    return at == std::string::npos ? std::string() : extra.substr(at + 6);
}

void LastPass::addUid(nlohmann::json& field, const std::string& label) const
{
    const FieldUidResult uid = FieldUid(label, cardType);
    if (uid.found)
        field["uid"] = uid.uid;
}

nlohmann::json LastPass::fields(const RowRecord& row, const std::vector<std::string>& columns) const
{
    nlohmann::json list = nlohmann::json::array();
    for (const std::string& column : columns) {
        if (column == "fav" || column == "grouping" || column == "name")
            continue;
        const std::string value = cleanMarkers(cell(row, column));
        if (column == "extra") {
            if (isTypedNote(value))
                noteFields(value, list);
            continue;
        }
        if (value == "http://sn" || value.empty())
            continue;
        nlohmann::json field = {{"label", toTitle(column)}, {"value", value}, {"type", FieldType(column)}};
        addUid(field, column);
        markSensitive(field, 1);
        list.push_back(std::move(field));
    }
    return list;
}

void LastPass::noteFields(const std::string& extra, nlohmann::json& list) const
{
    std::vector<std::string> lines = split(extra, "\n");
    // The block from the last bare "Notes:" line on is one multi-line value.
    for (size_t i = lines.size(); i-- > 1;) {
        if (trimSpace(lines[i]) == "Notes:") {
            std::string block = trimSpace(lines[i]);
            for (size_t j = i + 1; j < lines.size(); ++j)
                block += "\n" + lines[j];
            lines.resize(i);
            lines.push_back(block);
            break;
        }
    }

    // Every line is read: a note type such as Bank Account has far more than a
    // dozen labels.
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        // The label is trimmed; the value keeps its exact bytes.
        const std::string source = trimSpace(line.substr(0, colon));
        const std::string value = line.substr(colon + 1);
        if (value.empty())
            continue;
        nlohmann::json field = {{"label", toTitle(source)}, {"value", value}, {"type", exactFieldType(source)}};
        if (cardType == "Credit Card") {
            if (source == "Number") {
                field["label"] = "Card number";
                field["type"] = exactFieldType("Card number");
            } else if (source == "Security Code") {
                field["type"] = exactFieldType("cvv");
                field["sensitive"] = 1;
            }
        }
        markSensitive(field, 1);
        // The lookup uses the label from the export, not the one shown: a card's "Number" line is
        // relabelled "Card number", but the template table knows it as "Number".
        addUid(field, source);
        list.push_back(std::move(field));
    }
}

} // namespace ImportHelper
