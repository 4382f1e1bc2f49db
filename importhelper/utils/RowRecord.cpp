/*
 * Finds CSV cells by header name or by column position, and gives empty text for a cell that is
 * missing.
 */
#include "utils/RowRecord.h"

#include <set>

namespace ImportHelper {

namespace {
// Needs static lifetime because cell and cellAt return references to it.
const std::string kEmpty;
}

RowRecord makeRow(const CsvRecord& header, const CsvRecord& record)
{
    RowRecord row;
    // Stops at the shorter of the two, so surplus cells are dropped. Header a,b,a with record
    // 1,2,3 gives a=3 and b=2.
    for (size_t i = 0; i < header.size() && i < record.size(); ++i)
        row[header[i]] = record[i];
    return row;
}

RowRecord makeRow(const CsvRecord& header, CsvRecord&& record)
{
    RowRecord row;
    for (size_t i = 0; i < header.size() && i < record.size(); ++i)
        row[header[i]] = std::move(record[i]);
    return row;
}

const std::string& cell(const RowRecord& row, const std::string& name)
{
    const auto found = row.find(name);
    return found == row.end() ? kEmpty : found->second;
}

size_t winningColumn(const CsvRecord& header, const std::string& name)
{
    // Searches backwards to agree with makeRow on a full row: header a,b,a gives 2 for a. Testing
    // before decrementing lets the unsigned index stop after 0.
    for (size_t i = header.size(); i-- > 0;) {
        if (header[i] == name)
            return i;
    }
    return std::string::npos;
}

std::vector<std::string> uniqueColumns(const CsvRecord& header)
{
    std::vector<std::string> names;
    std::set<std::string> seen;
    for (const std::string& name : header) {
        if (seen.insert(name).second)
            names.push_back(name);
    }
    return names;
}

const std::string& cellAt(const CsvRecord& record, size_t index)
{
    return index < record.size() ? record[index] : kEmpty;
}

} // namespace ImportHelper
