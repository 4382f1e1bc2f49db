/*
 * Turns each data row of a browser's CSV export into one login item. Parse decodes the file and
 * addRowItems calls card per row; card takes the title from the name column and leaves the other
 * columns to fields. Types come from the shared synonym lookup and uids from the template table
 * given to Init.
 */
#include "chrome/Chrome.h"

#include "importer/CsvRowItems.h"
#include "importer/ImportDocument.h"
#include "utils/InputDecoding.h"

namespace ImportHelper {

const TemplateTable& Chrome::templateTable()
{
    static const TemplateTable table = {
        {"login",
         {"login.default",
          std::string("name"),
          {{"username", "10"},
           {"password", "11"},
           {"E-mail", "12"},
           {"url", "13"},
           {"Phone", "14"},
           {"Security Question", "15"},
           {"Security Answer", "16"},
           {"Additional details", "101"},
           {"login_totp", "102"}}}},
    };
    return table;
}

ParseResult Chrome::Parse(const std::string& file, const std::string&)
{
    ImportDocument document;
    return document.run([&] {
        addRowItems(
            document, DecodingCsv(file).readAll(),
            [this](const RowRecord& row, const std::vector<std::string>& columns) { return card(row, columns); });
    });
}

nlohmann::json Chrome::card(const RowRecord& row, const std::vector<std::string>& columns) const
{
    return {{"template_type", "login.default"},
            {"category", "login"},
            {"title", cell(row, "name")},
            {"fields", fields(row, columns)},
            {"note", ""}};
}

nlohmann::json Chrome::fields(const RowRecord& row, const std::vector<std::string>& columns) const
{
    nlohmann::json list = nlohmann::json::array();
    // Fields follow the order of columns. An empty cell still gives a field with an empty value;
    // the name column is left out because card has already used it as the title.
    for (const std::string& column : columns) {
        if (column == "name")
            continue;
        const FieldUidResult uid = FieldUid(column, "login");
        nlohmann::json field = {
            {"label", column}, {"value", cell(row, column)}, {"type", FieldType(column)}, {"uid", uid.uid}};
        // Must come after type and label are set, since the decision is made from those two
        // members.
        markSensitive(field);
        list.push_back(std::move(field));
    }
    // A row of nothing but its title has no field list at all.
    if (list.empty())
        return nullptr;
    return list;
}

} // namespace ImportHelper
