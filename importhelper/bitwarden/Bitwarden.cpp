/*
 * Converts a CSV export into an import document, one item per row after the header. Parse reads
 * all rows first, because folderPath can split a folder name only once the names of all folders
 * are known. It then builds the folder map from those paths, and card finds an item's folder by
 * passing the same cell through folderPath again. The fields method writes custom fields back into
 * the row, which is why card works on its own row and why the order of its reads matters.
 */
#include "bitwarden/Bitwarden.h"

#include "importer/ImportDocument.h"
#include "utils/InputDecoding.h"
#include "utils/Strings.h"
#include "utils/TextCase.h"

namespace ImportHelper {

const TemplateTable& Bitwarden::templateTable()
{
    // "login_totp" is the export's column and "TOTP" a possible custom field; both lead to 102,
    // the uid that makes a field's type "totp" in fields.
    static const TemplateTable table = {
        {"login",
         {"login.default",
          std::nullopt,
          {{"login_username", "10"},
           {"login_password", "11"},
           {"E-mail", "12"},
           {"url", "13"},
           {"Phone", "14"},
           {"Security Question", "15"},
           {"Security Answer", "16"},
           {"Additional details", "101"},
           {"login_totp", "102"},
           {"TOTP", "102"}}}},
    };
    return table;
}

ParseResult Bitwarden::Parse(const std::string& file, const std::string&)
{
    ImportDocument document;
    return document.run([&] {
        std::vector<CsvRecord> records = DecodingCsv(file).readAll();
        std::vector<RowRecord> rows;
        std::vector<std::string> folderCells;
        // Record 0 is the header that names the cells. For an empty file the loop body does not
        // run, so records[0] is not touched.
        for (size_t i = 1; i < records.size(); ++i) {
            rows.push_back(makeRow(records[0], std::move(records[i])));
            const std::string& folder = cell(rows.back(), "folder");
            if (!folder.empty())
                folderCells.push_back(folder);
        }
        // Must be complete before the first folderPath call, or a child listed ahead of its parent
        // would not be split.
        folderNames.insert(folderCells.begin(), folderCells.end());

        std::vector<FolderPath> paths;
        for (const std::string& folder : folderCells)
            paths.push_back(folderPath(folder));
        folders = GenerateFoldersMap(paths);

        for (RowRecord& row : rows)
            document.addItem(card(std::move(row)));
        document.setFolders(folders);
    });
}

// "A/B" nests B under A only when the export has a folder named A of its own.
FolderPath Bitwarden::folderPath(const std::string& folder) const
{
    FolderPath parts = split(folder, "/");
    // Only the first part is checked: with a folder "Work", "Work/Mail/Old" becomes three levels
    // even if "Work/Mail" is not listed. Without "Home", "Home/Bills" stays one folder of that
    // name.
    if (folderNames.count(parts.front()))
        return parts;
    return {folder};
}

nlohmann::json Bitwarden::card(RowRecord row) const
{
    // Any type other than "note" is handled as a login.
    const bool note = cell(row, "type") == "note";
    nlohmann::json item = {
        {"template_type", note ? "note.default" : "login.default"},
        {"category", note ? "note" : "login"},
        {"title", cell(row, "name")},
    };
    // Custom fields land in the row, so a custom "notes" replaces the note.
    item["fields"] = fields(row);
    item["favorite"] = cell(row, "favorite") == "1" ? 1 : 0;
    item["note"] = cell(row, "notes");
    nlohmann::json uuids = nlohmann::json::array();
    const std::string& folder = cell(row, "folder");
    if (!folder.empty()) {
        const std::string uuid = folders.uuidOf(folderPath(folder));
        // A folder the map does not know leaves the item outside every folder instead of failing
        // the import.
        if (!uuid.empty())
            uuids.push_back(uuid);
    }
    item["folders"] = std::move(uuids);
    return item;
}

nlohmann::json Bitwarden::fields(RowRecord& row) const
{
    // Sets the output order: these three first, then custom fields as they appear in the row, then
    // the URIs.
    std::vector<std::string> names = {"login_totp", "login_password", "login_username"};
    int unnamed = 0;
    for (const std::string& line : split(cell(row, "fields"), "\n")) {
        const size_t separator = line.find(": ");
        // A line without ": " cannot be divided into name and value and is dropped.
        if (separator == std::string::npos)
            continue;
        std::string name = line.substr(0, separator);
        // Numbering starts at 1, so the line ": abc" becomes "Field 1" with the value "abc".
        if (name.empty())
            name = "Field " + std::to_string(++unnamed);
        // Everything after the first separator is the value: a secret may hold ": " itself.
        row[name] = line.substr(separator + 2);
        names.push_back(name);
    }

    nlohmann::json list = nlohmann::json::array();
    for (const std::string& name : names) {
        const std::string& value = cell(row, name);
        if (value.empty())
            continue;
        const std::string label = toTitle(name);
        nlohmann::json field = {{"label", label}, {"value", value}, {"type", FieldType(label)}};
        // Looked up by the name as it stands in the row, not by the title-cased label.
        const FieldUidResult uid = FieldUid(name, "login");
        if (uid.found) {
            field["uid"] = uid.uid;
            if (uid.uid == "102")
                field["type"] = "totp";
        }
        markSensitive(field);
        list.push_back(std::move(field));
    }

    const std::vector<std::string> uris = split(cell(row, "login_uri"), ",");
    for (size_t i = 0; i < uris.size(); ++i) {
        if (uris[i].empty())
            continue;
        nlohmann::json field = {{"label", "Url"}, {"value", uris[i]}, {"type", FieldType("Url")}};
        // Only the URI in first position gets the uid. For ",b" the first part is empty and
        // skipped, and b is listed without one.
        if (i == 0)
            field["uid"] = FieldUid("url", "login").uid;
        list.push_back(std::move(field));
    }
    return list;
}

} // namespace ImportHelper
