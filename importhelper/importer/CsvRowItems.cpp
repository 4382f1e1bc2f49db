#include "importer/CsvRowItems.h"

#include "importer/ImportDocument.h"

namespace ImportHelper {

void addRowItems(ImportDocument& document, std::vector<CsvRecord>&& records, const RowCard& card)
{
    if (records.empty())
        return;
    const std::vector<std::string> columns = uniqueColumns(records[0]);
    for (size_t i = 1; i < records.size(); ++i)
        document.addItem(card(makeRow(records[0], std::move(records[i])), columns));
}

}  // namespace ImportHelper
