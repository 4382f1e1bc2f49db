#pragma once

#include "importer/FolderMap.h"
#include "utils/CsvReader.h"
#include "utils/RowRecord.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

namespace ImportHelper {

class ImportDocument;

using RowCard = std::function<nlohmann::json(const RowRecord& row, const std::vector<std::string>& columns)>;

// One item per data row of a CSV export whose first record is its header:
// `card` gets the row keyed by header name and the header's names, each once.
// Rows are keyed one at a time, so only the records are held whole. An export
// without records adds nothing.
void addRowItems(ImportDocument& document, std::vector<CsvRecord>&& records, const RowCard& card);

// The distinct non-empty first cells of the records as one-level folder paths, in the
// order first met. A record without cells is a failure of the whole file.
std::vector<FolderPath> FolderPathsOfFirstCells(const std::vector<CsvRecord>& records);

} // namespace ImportHelper
