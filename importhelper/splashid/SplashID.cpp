/*
 * Turns the records of a CSV export into items filed under one folder per category. Parse runs
 * over the records twice: first to collect categories and build the folder map, then to make the
 * items, whose uuids come from that map. Cells are addressed from both ends, so the number of
 * value cells may vary from record to record.
 */
#include "splashid/SplashID.h"

#include "importer/ImportDocument.h"
#include "utils/ImportFailure.h"
#include "utils/InputFile.h"
#include "utils/Strings.h"
#include "utils/TemplateDetection.h"

namespace ImportHelper {

// Replaces CR LF before lone CR; the other way round each CR LF would become two line feeds. A
// file without a readable header gives no records.
std::vector<CsvRecord> SplashID::decodingCsv(const std::string& path)
{
    // Some exports end their lines with CR alone.
    const std::string text = replaceAll(replaceAll(readWholeFile(path), "\r\n", "\n"), "\r", "\n");
    CsvReader reader(text);
    CsvRecord header;
    std::optional<CsvError> error;
    if (!reader.read(header, error))
        return {};
    return reader.readTolerant();
}

ParseResult SplashID::Parse(const std::string& file, const std::string&)
{
    ImportDocument document;
    return document.run([&] {
        const std::vector<CsvRecord> records = decodingCsv(file);
        std::vector<FolderPath> paths;
        for (const CsvRecord& record : records) {
            // Protects the back() calls below, which are undefined on an empty record.
            if (record.empty())
                throw ImportFailure::text("A record of the file has no cells");
            // An empty category names no folder rather than one without a title.
            if (!record.back().empty())
                paths.push_back({record.back()});
        }
        // Must be assigned before the first call of card(), which reads this member.
        folders = GenerateFoldersMap(paths);
        for (const CsvRecord& record : records)
            document.addItem(card(record));
        document.setFolders(folders);
    });
}

nlohmann::json SplashID::card(const CsvRecord& record) const
{
    // Five cells are the least that keep title, note and category apart: title at 1, note at 3,
    // category at 4, and no values.
    if (record.size() < 5)
        throw ImportFailure::text("A record of the file has fewer than 5 cells");
    const size_t n = record.size();
    nlohmann::json uuids = nlohmann::json::array();
    const std::string uuid = folders.uuidOf({record[n - 1]});
    if (!uuid.empty())
        uuids.push_back(uuid);
    return {{"template_type", "misc.other"}, {"category", "misc"},       {"title", record[1]},
            {"note", record[n - 2]},         {"fields", fields(record)}, {"folders", std::move(uuids)}};
}

nlohmann::json SplashID::fields(const CsvRecord& record) const
{
    nlohmann::json list = nlohmann::json::array();
    // With 7 cells the values are at 2 and 3, because 4 + 3 < 7 fails. Adding 3 on the left avoids
    // the unsigned wrap of size() - 3 on a short record.
    for (size_t i = 2; i + 3 < record.size(); ++i) {
        if (record[i].empty())
            continue;
        // The number follows the cell position, so skipped cells leave gaps: if cell 2 is empty,
        // cell 3 is still Field(2).
        list.push_back({{"label", "Field(" + std::to_string(i - 1) + ")"},
                        {"value", record[i]},
                        {"type", FieldTypeFromValue(record[i])}});
    }
    return list;
}

} // namespace ImportHelper
