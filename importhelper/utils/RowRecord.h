#pragma once

#include "utils/CsvReader.h"

#include <map>
#include <string>

namespace ImportHelper {

// One data row keyed by header name; when two columns share a name, the later
// cell wins. A cell the row lacks reads as empty.
using RowRecord = std::map<std::string, std::string>;

RowRecord makeRow(const CsvRecord& header, const CsvRecord& record);
RowRecord makeRow(const CsvRecord& header, CsvRecord&& record);
const std::string& cell(const RowRecord& row, const std::string& name);
// The position whose cell a row record keeps for `name` (the last column of
// that name), or npos.
size_t winningColumn(const CsvRecord& header, const std::string& name);
// The header's names, each once, in the order of their first column.
std::vector<std::string> uniqueColumns(const CsvRecord& header);
// The cell at `index`, empty when the record is shorter.
const std::string& cellAt(const CsvRecord& record, size_t index);

} // namespace ImportHelper
