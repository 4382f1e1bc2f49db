/*
 * Holds the CSV steps that importers share: making one item per data row, and collecting folder
 * paths from first cells.
 */
#include "importer/CsvRowItems.h"

#include "importer/ImportDocument.h"
#include "utils/ImportFailure.h"

#include <set>

namespace ImportHelper {

void addRowItems(ImportDocument& document, std::vector<CsvRecord>&& records, const RowCard& card)
{
    if (records.empty())
        return;
    const std::vector<std::string> columns = uniqueColumns(records[0]);
    // Record 0 stays intact because each row is keyed by it; the others are moved out, so the
    // caller's records are spent afterwards.
    for (size_t i = 1; i < records.size(); ++i)
        document.addItem(card(makeRow(records[0], std::move(records[i])), columns));
}

std::vector<FolderPath> FolderPathsOfFirstCells(const std::vector<CsvRecord>& records)
{
    std::vector<FolderPath> paths;
    std::set<std::string> seen;
    for (const CsvRecord& record : records) {
        if (record.empty())
            throw ImportFailure::text("A record of the file has no cells");
        if (!record[0].empty() && seen.insert(record[0]).second)
            paths.push_back({record[0]});
    }
    return paths;
}

} // namespace ImportHelper
