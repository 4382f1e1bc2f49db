/*
 * Turns a CSV export without a header into login items, reading cells by position, so the first
 * record is an item too. Parse fills the folder map before it makes any card, since card() takes
 * its folder uuid from there. A record that is too short throws, which ends the import with an
 * error document holding the items before it.
 */
#include "keeper/Keeper.h"

#include "importer/CsvRowItems.h"
#include "importer/ImportDocument.h"
#include "utils/ImportFailure.h"
#include "utils/InputFile.h"
#include "utils/RowRecord.h"
#include "utils/Strings.h"
#include "utils/TextCase.h"

namespace ImportHelper {

const TemplateTable& Keeper::templateTable()
{
    static const TemplateTable table = {
        {"Login",
         {"login.default",
          std::nullopt,
          {{"Username", "10"},
           {"Password", "11"},
           {"E-mail", "12"},
           {"Url", "13"},
           {"Phone", "14"},
           {"Security Question", "15"},
           {"Security Answer", "16"},
           {"Additional details", "101"},
           {"TOTP", "102"}}}},
    };
    return table;
}

std::vector<CsvRecord> Keeper::decodingCsv(const std::string& file)
{
    std::string content = readWholeFile(file);
    if (content.empty())
        throw ImportFailure::endOfFile();
    if (content.size() < 3)
        throw ImportFailure("unexpected EOF", nlohmann::json::object());
    // A file holding nothing but the mark passes both size checks and reaches the reader as empty
    // text.
    if (startsWith(content, "\xEF\xBB\xBF"))
        content.erase(0, 3);
    return CsvReader(std::move(content)).readTolerant();
}

ParseResult Keeper::Parse(const std::string& file, const std::string&)
{
    ImportDocument document;
    return document.run([&] {
        const std::vector<CsvRecord> records = decodingCsv(file);
        folders = GenerateFoldersMap(FolderPathsOfFirstCells(records));
        for (const CsvRecord& record : records)
            document.addItem(card(record));
        document.setFolders(folders);
    });
}

nlohmann::json Keeper::card(const CsvRecord& record) const
{
    nlohmann::json item = {{"template_type", "login.default"},
                           {"category", "login"},
                           {"title", cellAt(record, 1)},
                           {"note", cellAt(record, 5)},
                           {"fields", fields(record)}};
    nlohmann::json uuids = nlohmann::json::array();
    // record[0] exists because fields() above has thrown for anything under 5 cells. The cell is
    // looked up as one folder name, without splitting it at "/".
    const std::string uuid = folders.uuidOf({record[0]});
    if (!uuid.empty())
        uuids.push_back(uuid);
    item["folders"] = std::move(uuids);
    return item;
}

nlohmann::json Keeper::fields(const CsvRecord& record) const
{
    if (record.size() < 5)
        throw ImportFailure::text("A record of the file has fewer than 5 cells");

    // Label -> value, a later pair replacing an earlier one with the same label.
    std::vector<std::pair<std::string, std::string>> values = {
        {"Username", record[2]}, {"Password", record[3]}, {"Url", record[4]}};
    // Labels are compared exactly: a custom pair "Password" replaces the value of cell 3 but keeps
    // its place in the list, while "password" is added as a further field.
    const auto set = [&](const std::string& label, const std::string& value) {
        for (auto& entry : values) {
            if (entry.first == label) {
                entry.second = value;
                return;
            }
        }
        values.emplace_back(label, value);
    };
    // Pairs start after the unread cell 6. With 10 cells, 7 and 8 form a pair and the loop stops
    // at 9, so a last label without a value is dropped.
    for (size_t i = 7; i + 1 < record.size(); i += 2)
        set(record[i], record[i + 1]);

    nlohmann::json list = nlohmann::json::array();
    for (const auto& [label, value] : values) {
        if (value.empty())
            continue;
        const std::string title = toTitle(label);
        const std::string type = FieldType(title);
        nlohmann::json field = {
            {"label", title}, {"value", value}, {"type", type}, {"sensitive", isSecret(type, title)}};
        // The uid is looked up by the label as read, whereas the type above comes from its
        // title-cased form.
        const FieldUidResult uid = FieldUid(label, "Login");
        if (uid.found)
            field["uid"] = uid.uid;
        // Must follow the uid lookup, whose result it overwrites; 102 is the uid of TOTP in
        // templateTable().
        if (title == "TFC:Keeper") {
            field["label"] = "OTP";
            field["type"] = "totp";
            field["uid"] = "102";
        }
        list.push_back(std::move(field));
    }
    return list;
}

} // namespace ImportHelper
