/*
 * Turns a CSV export into an import document, one item per row. Parse hands each row to card,
 * which picks a template by the row's "kind" and takes title, note and favorite mark from their
 * own columns; fields then goes through the remaining columns. The template table ties the two
 * together: its keys are the values of "kind", and each entry names the title column and maps
 * column names to field uids.
 */
#include "truekey/TrueKey.h"

#include "importer/CsvRowItems.h"
#include "importer/ImportDocument.h"
#include "utils/ImportFailure.h"
#include "utils/InputDecoding.h"
#include "utils/Strings.h"
#include "utils/TextCase.h"

#include <algorithm>

namespace ImportHelper {

namespace {

// The position in the list is the code in the export: 0 is Male, 1 is Female. Reordering the
// entries would change what existing files mean.
const std::vector<std::string>& genders()
{
    static const std::vector<std::string> list = {"Male", "Female"};
    return list;
}

// Indexed by code from 0, so 2 stands for American Express. New types belong at the place of their
// code.
const std::vector<std::string>& cardTypes()
{
    static const std::vector<std::string> list = {"Visa", "Mastercard", "American Express", "Other"};
    return list;
}

// Columns that must not show up as fields of their own. card reads kind, favorite, note and
// document_content itself, and fields merges lastName into the name; the rest are dropped. The
// comparison is case-sensitive.
bool isNeverAField(const std::string& column)
{
    static const std::vector<std::string> names = {
        "tk_export_version", "hexColor", "autologin", "protectedWithPassword", "favorite",
        "subdomainOnly",     "kind",     "lastName",  "document_content",      "note"};
    return std::find(names.begin(), names.end(), column) != names.end();
}

// A whole decimal number; anything else counts as 0.
long long codeOf(const std::string& text)
{
    // Index of the first digit: 1 after a leading sign, otherwise 0.
    size_t at = text.empty() || (text[0] != '+' && text[0] != '-') ? 0 : 1;
    // A lone sign has no digits and gives 0. Eighteen digits fit a long long whatever they are, so
    // the loop below cannot overflow.
    if (at >= text.size() || text.size() - at > 18)
        return 0;
    long long value = 0;
    for (size_t i = at; i < text.size(); ++i) {
        // One wrong character discards the whole number: "12a" gives 0, not 12.
        if (text[i] < '0' || text[i] > '9')
            return 0;
        value = value * 10 + (text[i] - '0');
    }
    return text[0] == '-' ? -value : value;
}

// Returns a reference into `list`, which therefore has to outlive the result; both callers pass
// static lists. A cell that is no number reads as code 0 and so gives the first entry.
const std::string& decode(const std::vector<std::string>& list, const std::string& cell, const char* what)
{
    const long long code = codeOf(cell);
    // The negative check has to come before the cast, which would turn -1 into a huge index. With
    // four card types, "4" throws "Unknown card type code: 4".
    if (code < 0 || code >= static_cast<long long>(list.size()))
        throw ImportFailure::text(std::string("Unknown ") + what + " code: " + cell);
    return list[static_cast<size_t>(code)];
}

// Sets a title column for each entry, and card relies on that when it dereferences the title of a
// known kind.
TemplateEntry entry(const std::string& templateUid, const std::string& title, std::map<std::string, std::string> fields)
{
    return {templateUid, title, std::move(fields)};
}

} // namespace

const TemplateTable& TrueKey::templateTable()
{
    // Built once, on the first call. The inner keys are column names spelled as in the CSV header,
    // case and blanks included, since uids are looked up by exact name; "name" and "title" here
    // are the columns holding the item's title.
    static const TemplateTable table = {
        {"login", entry("login.default", "name",
                        {{"login", "10"},
                         {"password", "11"},
                         {"E-mail", "12"},
                         {"url", "13"},
                         {"Phone", "14"},
                         {"Security Question", "15"},
                         {"Security Answer", "16"},
                         {"Additional details", "101"},
                         {"login_totp", "102"}})},
        {"drivers", entry("license.driving", "title",
                          {{"firstName", "0"},
                           {"number", "1"},
                           {"class", "2"},
                           {"state", "3"},
                           {"country", "4"},
                           {"expirationDate", "5"},
                           {"issueDate", "6"},
                           {"If lost, call", "7"},
                           {"gender", "8"},
                           {"dateOfBirth", "9"},
                           {"address", "10"},
                           {"height", "11"},
                           {"conditions", "13"}})},
        {"note", entry("note.default", "title", {})},
        {"cc", entry("creditcard.default", "title",
                     {{"cardholder", "0"},
                      {"number", "1"},
                      {"cvv", "2"},
                      {"pin", "3"},
                      {"expiryDate", "4"},
                      {"bank", "6"},
                      {"phoneTollFree", "8"},
                      {"creditLimit", "10"},
                      {"cashLimit", "11"},
                      {"interest", "12"},
                      {"website", "14"},
                      {"type", "17"},
                      {"issueDate", "18"}})},
        {"identity", entry("identity.default", "title",
                           {{"initial", "129"},     {"firstName", "130"},  {"lastname", "132"},  {"gender", "133"},
                            {"dateOfBirth", "134"}, {"occupation", "136"}, {"company", "137"},   {"department", "138"},
                            {"jobtitle", "139"},    {"busphone", "140"},   {"address", "142"},   {"street", "143"},
                            {"city", "144"},        {"state", "145"},      {"zipCode", "147"},   {"defphone", "149"},
                            {"cellphone", "150"},   {"telephone", "151"},  {"skype", "156"},     {"yahoo", "158"},
                            {"msn", "159"},         {"icq", "160"},        {"aim", "161"},       {"website", "163"},
                            {"username", "164"},    {"email", "165"},      {"reminderq", "166"}, {"remindera", "167"},
                            {"forumsig", "168"}})},
        {"membership", entry("misc.membership", "title",
                             {{"Organization", "0"},
                              {"memberId", "1"},
                              {"PIN", "2"},
                              {"phoneNumber", "3"},
                              {"expiryDate", "4"},
                              {"Website", "6"},
                              {"Username", "7"},
                              {"password", "8"},
                              {"If lost, call", "9"},
                              {"firstName", "10"},
                              {"Group", "11"},
                              {"memberSince", "12"},
                              {"E-mail", "13"},
                              {"Online access", "126"}})},
        {"passport", entry("travel.passport", "title",
                           {{"firstName", "0"},
                            {"type", "1"},
                            {"number", "2"},
                            {"deliveryPlace", "4"},
                            {"dateOfBirth", "5"},
                            {"Issued at", "6"},
                            {"issuedDate ", "7"},
                            {"expirationDate", "8"},
                            {"issuing_country", "9"},
                            {"Authority", "10"},
                            {"Replacements", "12"},
                            {"If lost, call", "13"},
                            {"gender", "14"},
                            {"country", "15"},
                            {"Online access", "187"},
                            {"website", "188"},
                            {"Username", "189"},
                            {"password", "190"}})},
        {"ssn", entry("misc.socialsecurityno", "title", {{"firstName", "0"}, {"number", "1"}, {"date", "2"}})},
    };
    return table;
}

// The second argument is not used.
ParseResult TrueKey::Parse(const std::string& file, const std::string&)
{
    ImportDocument document;
    return document.run([&] {
        // Columns are passed along with each row so that fields can go through them in a given
        // order.
        addRowItems(
            document, DecodingCsv(file).readAll(),
            [this](const RowRecord& row, const std::vector<std::string>& columns) { return card(row, columns); });
    });
}

// Builds one item. The title column is settled first, because fields needs it to avoid listing the
// title a second time.
nlohmann::json TrueKey::card(const RowRecord& row, const std::vector<std::string>& columns) const
{
    const std::string& kind = cell(row, "kind");
    const TemplateEntry* entry = templateEntry(kind);
    // A kind of a newer export still imports, as a generic item.
    const std::string templateUid = entry ? entry->templateUid : "misc.other";
    // The dereference relies on every table entry having been made by entry(), which sets the
    // title.
    std::string titleColumn = entry ? *entry->title : "title";
    // Rows of an unknown kind have no title column assigned: "title" is used unless it is empty
    // and "name" is not.
    if (!entry && cell(row, "title").empty() && !cell(row, "name").empty())
        titleColumn = "name";
    // Only the exact text "true" marks a favorite. A row of kind "note" keeps its text in
    // document_content, other kinds in note.
    return {{"template_type", templateUid},
            {"category", categoryOf(templateUid)},
            {"title", cell(row, titleColumn)},
            {"fields", fields(row, columns, titleColumn, kind)},
            {"favorite", cell(row, "favorite") == "true" ? 1 : 0},
            {"note", cell(row, kind == "note" ? "document_content" : "note")}};
}

// Makes a field for each column that is neither the title nor excluded and has a value. `label` is
// what the user sees and what decides the type, while `column` stays as it is for the uid lookup.
nlohmann::json TrueKey::fields(const RowRecord& row, const std::vector<std::string>& columns,
                               const std::string& titleColumn, const std::string& kind) const
{
    nlohmann::json list = nlohmann::json::array();
    for (const std::string& column : columns) {
        if (column == titleColumn || isNeverAField(column))
            continue;
        std::string label = column;
        std::string value = cell(row, column);
        if (column == "firstName") {
            label = "Name";
            // Trimming removes the blank left over when either name is missing; if both are, the
            // value is empty and no field is made. Since lastName is excluded as a column, it
            // reaches the item only here.
            value = trimSpace(cell(row, "firstName") + " " + cell(row, "lastName") + " ");
        } else if (column == "gender" && !value.empty()) {
            // Empty cells are kept out by the condition above, as codeOf would read them as 0 and
            // they would come out as "Male".
            value = decode(genders(), value, "gender");
        } else if (column == "type" && !value.empty()) {
            value = decode(cardTypes(), value, "card type");
        }
        // Works on the label, so a firstName column is typed as "Name".
        std::string type = FieldType(label);
        // Blank cells make no field, but a secret is kept even when it is all blanks.
        if (value.empty() || (trimSpace(value).empty() && !isSecret(type, label)))
            continue;
        // Cuts off the time of day: "2020-01-31T00:00:00Z" becomes "2020-01-31".
        if (type == "date")
            value = before(value, "T");
        // toTitle raises only the first letter of each word, so "login_username" is shown as
        // "Login_username".
        nlohmann::json field = {{"label", toTitle(label)}, {"value", value}, {"type", type}};
        // Looks up the raw column because the table is keyed by it: "firstName" is found there,
        // "Name" would not be. A column the table does not list still becomes a field, only
        // without a uid.
        const FieldUidResult uid = FieldUid(column, kind);
        if (uid.found)
            field["uid"] = uid.uid;
        markSensitive(field);
        list.push_back(std::move(field));
    }
    return list;
}

} // namespace ImportHelper
