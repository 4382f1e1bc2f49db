/*
 * Reads a CSV file without a header and turns its records into items by cell position. Parse()
 * builds the folder map from the records first, then card() converts each record and looks its
 * group up in that map. The second cell selects the template from the table here, and since the
 * file names no fields, the values from the fifth cell on get numbered labels.
 */
#include "msecure/MSecure.h"

#include "importer/CsvRowItems.h"
#include "importer/ImportDocument.h"
#include "utils/InputFile.h"
#include "utils/Strings.h"
#include "utils/TemplateDetection.h"

namespace ImportHelper {

const TemplateTable& MSecure::templateTable()
{
    static const TemplateTable table = [] {
        const std::vector<std::pair<std::string, std::string>> types = {
            {"Login", "login.default"},
            {"Web Logins", "login.default"},
            {"Credit Card", "creditcard.default"},
            {"Bank Account", "finance.bankaccount"},
            {"Insurance", "finance.insurance"},
            {"Insurance Info", "finance.insurance"},
            {"Email Account", "computer.emailaccount"},
            {"Router Settings", "computer.wifi"},
            {"Drivers License", "license.driving"},
            {"Driver's License", "license.driving"},
            {"Outdoor License", "license.hunting"},
            {"Software License", "license.software"},
            {"Frequent Flyer", "travel.freqflyer"},
            {"Passport", "travel.passport"},
            {"Secure Note", "note.default"},
            {"Note", "note.default"},
            {"Identity", "misc.identity"},
            {"Membership", "misc.membership"},
            {"Registration Code", "misc.regcode"},
            {"Combination", "misc.combilock"},
            {"Reward Program", "misc.rewardprogram"},
            {"Vehicle Info", "misc.vehicleinfo"},
            {"Prescription", "misc.prescription"},
            {"Social Security", "misc.socialsecurityno"},
            {"Voice Mail", "misc.voicemail"},
            {"Calling Card", "misc.calling"},
            {"Clothes Size", "misc.clothsize"},
            {"Birthdays", "misc.other"},
        };
        TemplateTable built;
        // The label map stays empty because the export carries no field names to look up; an entry
        // only supplies the template uid. Several type names may share one, as "Note" and "Secure
        // Note" do.
        for (const auto& [type, templateUid] : types)
            built[type] = {templateUid, std::nullopt, {}};
        return built;
    }();
    return table;
}

ParseResult MSecure::Parse(const std::string& file, const std::string&)
{
    ImportDocument document;
    return document.run([&] {
        // Read from the first byte: no byte-order mark is skipped, an empty file has no records.
        const std::vector<CsvRecord> records = CsvReader(readWholeFile(file)).readTolerant();
        // Has to come before the loop, as card() reads folders.
        folders = GenerateFoldersMap(FolderPathsOfFirstCells(records));
        for (const CsvRecord& record : records) {
            // card() answers with an empty object for a record of fewer than two cells, and such a
            // record gives no item.
            nlohmann::json item = card(record);
            if (!item.empty())
                document.addItem(std::move(item));
        }
        document.setFolders(folders);
    });
}

nlohmann::json MSecure::card(const CsvRecord& record) const
{
    nlohmann::json item = nlohmann::json::object();
    if (record.size() < 2)
        return item;
    // A type that has no entry is still imported, as misc.other.
    const TemplateEntry* entry = templateEntry(record[1]);
    const std::string templateUid = entry ? entry->templateUid : "misc.other";
    item["template_type"] = templateUid;
    item["category"] = categoryOf(templateUid);
    if (record.size() >= 3)
        item["title"] = record[2];
    if (record.size() >= 4)
        item["note"] = record[3];
    nlohmann::json list = nlohmann::json::array();
    // Values start at index 4, so the fifth cell becomes "Field(1)" and the sixth "Field(2)".
    // Empty cells are kept, which keeps the numbers in step with the columns.
    for (size_t i = 4; i < record.size(); ++i)
        list.push_back({{"label", "Field(" + std::to_string(i - 3) + ")"},
                        {"value", record[i]},
                        {"type", FieldTypeFromValue(record[i])}});
    item["fields"] = std::move(list);
    // The group is a single folder name, hence a path of one element.
    const std::string uuid = folders.uuidOf({record[0]});
    if (!uuid.empty())
        item["folders"] = nlohmann::json::array({uuid});
    return item;
}

} // namespace ImportHelper
