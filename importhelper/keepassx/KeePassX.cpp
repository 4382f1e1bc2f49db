/*
 * Turns CSV rows under a header row into login items. Parse builds the folder map from the Group
 * cells first, because card() then reads each row's folder uuid from it while addRowItems runs.
 * Both steps split the cell through groupPath, so the same text leads to the same folder.
 */
#include "keepassx/KeePassX.h"

#include "importer/CsvRowItems.h"
#include "importer/ImportDocument.h"
#include "utils/InputDecoding.h"
#include "utils/Strings.h"
#include "utils/TextCase.h"

namespace ImportHelper {

namespace {

// An empty Group names no folder rather than one without a title.
FolderPath groupPath(const std::string& group) { return group.empty() ? FolderPath{} : split(group, "/"); }

} // namespace

const TemplateTable& KeePassX::templateTable()
{
    static const TemplateTable table = {
        {"Login",
         {"login.default",
          std::nullopt,
          {{"Username", "10"},
           {"Password", "11"},
           {"E-mail", "12"},
           {"URL", "13"},
           {"Phone", "14"},
           {"Security Question", "15"},
           {"Security Answer", "16"},
           {"Additional details", "101"},
           {"TOTP", "102"}}}},
    };
    return table;
}

ParseResult KeePassX::Parse(const std::string& file, const std::string&)
{
    ImportDocument document;
    return document.run([&] {
        std::vector<CsvRecord> records = DecodingCsv(file).readAll();
        // With no records at all the body just returns, which makes a success document with empty
        // folders and items.
        if (records.empty())
            return;
        // The row record keeps the last "Group" cell, so the folders do too.
        const size_t group = winningColumn(records[0], "Group");
        std::vector<FolderPath> paths;
        // Record 0 holds the column names, so paths start at record 1.
        for (size_t i = 1; i < records.size(); ++i)
            paths.push_back(groupPath(cellAt(records[i], group)));
        // Has to happen before the records are moved into addRowItems below.
        folders = GenerateFoldersMap(paths);
        addRowItems(
            document, std::move(records),
            [this](const RowRecord& row, const std::vector<std::string>& columns) { return card(row, columns); });
        document.setFolders(folders);
    });
}

nlohmann::json KeePassX::card(const RowRecord& row, const std::vector<std::string>& columns) const
{
    nlohmann::json uuids = nlohmann::json::array();
    const std::string uuid = folders.uuidOf(groupPath(cell(row, "Group")));
    // A row with an empty Group finds no entry and gets an empty folder list, not an empty uuid.
    if (!uuid.empty())
        uuids.push_back(uuid);
    return {{"template_type", "login.default"}, {"category", "login"},
            {"title", cell(row, "Title")},      {"note", cell(row, "Notes")},
            {"fields", fields(row, columns)},   {"folders", std::move(uuids)}};
}

nlohmann::json KeePassX::fields(const RowRecord& row, const std::vector<std::string>& columns) const
{
    nlohmann::json list = nlohmann::json::array();
    for (const std::string& column : columns) {
        // card() has already used these three columns; the others become fields if they have a
        // value.
        if (column == "Title" || column == "Notes" || column == "Group")
            continue;
        const std::string& value = cell(row, column);
        if (value.empty())
            continue;
        nlohmann::json field = {{"label", toTitle(column)}, {"value", value}, {"type", FieldType(column)}};
        const FieldUidResult uid = FieldUid(column, "Login");
        if (uid.found)
            field["uid"] = uid.uid;
        // Adds the flag to secrets only, so other fields carry no "sensitive" member at all.
        markSensitive(field);
        list.push_back(std::move(field));
    }
    return list;
}

} // namespace ImportHelper
