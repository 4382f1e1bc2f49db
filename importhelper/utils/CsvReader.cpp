/*
 * Reads comma-separated records one at a time from a text held in memory. read() pulls physical
 * lines through readLine(), splits them into fields and lets a quoted field run on over further
 * lines. The first record with fields sets the field count for those after it. readAll() and
 * readTolerant() both loop over read() and differ only in whether a fault ends the import.
 */
#include "utils/CsvReader.h"

#include "utils/ImportFailure.h"

namespace ImportHelper {

namespace {

constexpr const char* kBareQuote = "bare \" in non-quoted-field";
constexpr const char* kQuote = "extraneous or missing \" in quoted-field";
constexpr const char* kFieldCount = "wrong number of fields";

} // namespace

// A wrong field count belongs to the whole record, so it is reported without a column. For other
// faults the start of the record is added only when the fault lies on a later line.
std::string CsvError::message() const
{
    if (kind == kFieldCount)
        return "record on line " + std::to_string(line) + ": " + kind;
    std::string where =
        "parse error on line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + kind;
    if (startLine != line)
        return "record on line " + std::to_string(startLine) + "; " + where;
    return where;
}

nlohmann::json CsvError::details() const
{
    return {{"StartLine", startLine}, {"Line", line}, {"Column", column}, {"Err", nlohmann::json::object()}};
}

CsvReader::CsvReader(std::string text) : m_text(std::move(text)) {}

// The views it hands out point into m_text, which must not change while a record is being read. A
// line break at the very end of the text does not produce a further empty line.
bool CsvReader::readLine(Line& line)
{
    if (m_pos >= m_text.size())
        return false;
    ++m_lineNumber;
    const std::string_view all(m_text);
    const size_t newline = all.find('\n', m_pos);
    if (newline == std::string_view::npos) {
        std::string_view rest = all.substr(m_pos);
        m_pos = m_text.size();
        if (!rest.empty() && rest.back() == '\r')
            rest.remove_suffix(1);
        line = {rest, false};
        return true;
    }
    std::string_view text = all.substr(m_pos, newline - m_pos);
    m_pos = newline + 1;
    if (!text.empty() && text.back() == '\r')
        text.remove_suffix(1);
    line = {text, true};
    return true;
}

bool CsvReader::read(CsvRecord& record, std::optional<CsvError>& error)
{
    record.clear();
    error.reset();

    Line line;
    // Skipped lines still count in m_lineNumber, so reported line numbers match the text. A line
    // holding only a blank is not empty and gives a record of one field.
    do {
        if (!readLine(line))
            return false;
    } while (line.text.empty());

    const int recordLine = m_lineNumber;
    int posLine = m_lineNumber;
    int column = 1;
    std::string_view rest = line.text;
    bool newline = line.newline;

    const auto fail = [&](int atLine, int atColumn, const char* kind) {
        error = CsvError{recordLine, atLine, atColumn, kind};
    };

    while (true) {
        // An empty rest also comes here, so "a," ends with a second, empty field.
        if (rest.empty() || rest.front() != '"') {
            const size_t comma = rest.find(',');
            const std::string_view field = rest.substr(0, comma);
            const size_t quote = field.find('"');
            if (quote != std::string_view::npos) {
                // Columns count bytes from 1. In a,b"c the second field starts at column 3 and its
                // quote is at offset 1, so the fault is at column 4.
                fail(m_lineNumber, column + static_cast<int>(quote), kBareQuote);
                break;
            }
            record.emplace_back(field);
            if (comma == std::string_view::npos)
                break;
            rest.remove_prefix(comma + 1);
            column += static_cast<int>(comma + 1);
            continue;
        }

        rest.remove_prefix(1);
        column += 1;
        std::string value;
        bool nextField = false;
        bool done = false;
        while (!nextField && !done) {
            const size_t quote = rest.find('"');
            if (quote != std::string_view::npos) {
                value.append(rest.substr(0, quote));
                rest.remove_prefix(quote + 1);
                column += static_cast<int>(quote + 1);
                // The character after a quote decides: another quote is a literal one, a comma
                // ends the field, the line end closes the record, and anything else is a fault.
                if (!rest.empty() && rest.front() == '"') {
                    value += '"';
                    rest.remove_prefix(1);
                    column += 1;
                } else if (!rest.empty() && rest.front() == ',') {
                    rest.remove_prefix(1);
                    column += 1;
                    record.push_back(std::move(value));
                    nextField = true;
                } else if (rest.empty()) {
                    record.push_back(std::move(value));
                    done = true;
                } else {
                    // The column has already moved past the closing quote, so one is taken off:
                    // "a"b reports column 3.
                    fail(m_lineNumber, column - 1, kQuote);
                    done = true;
                }
            } else if (!rest.empty() || newline) {
                // The line ended inside the quotes, so its text and an LF join the value and
                // reading goes on with the next line.
                value.append(rest);
                if (newline)
                    value += '\n';
                column += static_cast<int>(rest.size() + (newline ? 1 : 0));
                Line next;
                if (readLine(next) && (!next.text.empty() || next.newline)) {
                    ++posLine;
                    column = 1;
                    rest = next.text;
                    newline = next.newline;
                } else {
                    // With no further line, the empty rest and cleared flag send the next pass to
                    // the missing-quote fault below.
                    rest = {};
                    newline = false;
                }
            } else {
                fail(posLine, column, kQuote);
                done = true;
            }
        }
        if (!nextField)
            break;
    }

    // A quoting fault found earlier is kept rather than replaced by the field count it causes.
    // While the expected count is still 0, this record sets it.
    if (m_fieldsPerRecord > 0) {
        if (static_cast<int>(record.size()) != m_fieldsPerRecord && !error)
            error = CsvError{recordLine, recordLine, 1, kFieldCount};
    } else if (m_fieldsPerRecord == 0) {
        m_fieldsPerRecord = static_cast<int>(record.size());
    }
    return true;
}

std::vector<CsvRecord> CsvReader::readAll()
{
    std::vector<CsvRecord> records;
    CsvRecord record;
    std::optional<CsvError> error;
    while (read(record, error)) {
        if (error)
            throw ImportFailure(error->message(), error->details());
        // Moving the record out is fine because read() clears it before filling it again.
        records.push_back(std::move(record));
    }
    return records;
}

std::vector<CsvRecord> CsvReader::readTolerant()
{
    std::vector<CsvRecord> records;
    CsvRecord record;
    std::optional<CsvError> error;
    while (read(record, error))
        records.push_back(std::move(record));
    return records;
}

} // namespace ImportHelper
