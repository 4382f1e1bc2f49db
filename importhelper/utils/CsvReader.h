#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ImportHelper {

using CsvRecord = std::vector<std::string>;

// A faulty record: where it started, where the fault is and what kind it is.
struct CsvError {
    int startLine = 0;
    int line = 0;
    int column = 0;
    std::string kind;

    std::string message() const;
    nlohmann::json details() const;
};

// Comma-separated records with strict rules: a quoted field ends at a quote
// followed by a comma or the line end ("" inside is one quote, line breaks
// inside become LF); a quote inside an unquoted field, anything else after a
// closing quote and the end of input inside quotes are faults; CR LF counts as
// LF and a CR before the end of input is dropped; empty lines are skipped;
// every record must have as many fields as the first one.
class CsvReader {
public:
    explicit CsvReader(std::string text);

    // The next record; false at the end of the input. A faulty record still
    // comes back, with `error` set: a wrong field count keeps all its fields,
    // a quoting fault the fields that were complete before it.
    bool read(CsvRecord& record, std::optional<CsvError>& error);

    // Every record; throws ImportFailure at the first faulty one.
    std::vector<CsvRecord> readAll();
    // Every record, faulty ones kept as read.
    std::vector<CsvRecord> readTolerant();

private:
    struct Line {
        std::string_view text; // without its line break
        bool newline = false;
    };
    bool readLine(Line& line);

    std::string m_text;
    size_t m_pos = 0;
    int m_lineNumber = 0;
    int m_fieldsPerRecord = 0;
};

} // namespace ImportHelper
