/*
 * Checks the CSV reader in its two ways of working: readAll, which gives the records or throws at
 * the first fault, and readTolerant, which keeps what it could read of a faulty record and goes
 * on. Named cases feed whole inputs through readAll, one table for the records and one for the
 * exact fault messages. The last test calls read directly to show how it reports a fault beside
 * the record.
 */
#include "utils/CsvReader.h"
#include "utils/ImportFailure.h"

#include <gtest/gtest.h>

using ImportHelper::CsvReader;
using ImportHelper::CsvRecord;
using ImportHelper::ImportFailure;

namespace {

struct ReadCase {
    const char* name;
    std::string input;
    std::vector<CsvRecord> records;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class CsvReadAll : public testing::TestWithParam<ReadCase> {};

TEST_P(CsvReadAll, GivesTheRecords)
{
    CsvReader reader(GetParam().input);
    EXPECT_EQ(reader.readAll(), GetParam().records);
}

// Lines with nothing in them yield no record, but a line with a single comma yields two empty
// fields. A CR is dropped before a newline or the end of the input and kept elsewhere. Inside
// quotes a doubled quote stands for one, so "pa,ss""w" is read as pa,ss"w, and line breaks belong
// to the field, with CRLF turned into LF.
INSTANTIATE_TEST_SUITE_P(
    Rules, CsvReadAll,
    testing::Values(ReadCase{"plain", "a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}},
                    ReadCase{"no_final_newline", "a,b\nc,d", {{"a", "b"}, {"c", "d"}}},
                    ReadCase{"crlf_is_lf", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
                    ReadCase{"cr_before_end_dropped", "a,b\r", {{"a", "b"}}},
                    ReadCase{"lone_cr_inside_kept", "a\rb,c\n", {{"a\rb", "c"}}},
                    ReadCase{"empty_lines_skipped", "\n\na,b\n\r\n\nc,d\n\n", {{"a", "b"}, {"c", "d"}}},
                    ReadCase{"empty_fields", ",\n,\n", {{"", ""}, {"", ""}}},
                    ReadCase{"quoted_comma_and_quote", "\"pa,ss\"\"w\",x\n", {{"pa,ss\"w", "x"}}},
                    ReadCase{"quoted_empty", "\"\",x\n", {{"", "x"}}},
                    ReadCase{"quoted_spans_lines_crlf_becomes_lf", "\"one\r\ntwo\",x\r\n", {{"one\ntwo", "x"}}},
                    ReadCase{"quoted_keeps_empty_line", "\"one\n\ntwo\",x\n", {{"one\n\ntwo", "x"}}},
                    ReadCase{"leading_blanks_kept", " a, b\n", {{" a", " b"}}},
                    ReadCase{"trailing_blanks_kept", "a ,b  \n", {{"a ", "b  "}}},
                    ReadCase{"bom_kept_in_first_field", "\xEF\xBB\xBFname,x\n", {{"\xEF\xBB\xBFname", "x"}}},
                    ReadCase{"quoted_last_field_at_eof", "a,\"b\"", {{"a", "b"}}}, ReadCase{"nothing", "", {}},
                    ReadCase{"only_newlines", "\n\r\n\n", {}}),
    [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

struct FaultCase {
    const char* name;
    std::string input;
    std::string message;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class CsvFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(CsvFaults, FailWithLineAndKind)
{
    CsvReader reader(GetParam().input);
    try {
        reader.readAll();
        // Reached only if readAll returns normally; FAIL then ends the test, so a missing
        // exception cannot pass unnoticed.
        FAIL() << "no failure";
    } catch (const ImportFailure& failure) {
        EXPECT_EQ(failure.what(), GetParam().message);
        EXPECT_TRUE(failure.details().contains("Line"));
    }
}

// Lines and columns count from 1. In x,y"z the stray quote is column 4, while for text after a
// closing quote the column is that of the quote itself. When the input ends inside quotes, the
// message names the line where the record began and the place where the input ended: "still open"
// and its newline fill 11 columns, so the end is column 12.
INSTANTIATE_TEST_SUITE_P(
    Rules, CsvFaults,
    testing::Values(
        FaultCase{"fewer_fields", "a,b,c\n1,2\n", "record on line 2: wrong number of fields"},
        FaultCase{"more_fields", "a,b\n1,2,3\n", "record on line 2: wrong number of fields"},
        FaultCase{"quote_after_blank_is_bare", " \"b\"\n",
                  "parse error on line 1, column 2: bare \" in non-quoted-field"},
        FaultCase{"bare_quote", "a,b\nx,y\"z\n", "parse error on line 2, column 4: bare \" in non-quoted-field"},
        FaultCase{"text_after_closing_quote", "\"a\"b,c\n",
                  "parse error on line 1, column 3: extraneous or missing \" in quoted-field"},
        FaultCase{"eof_inside_quotes", "a,\"open\nstill open\n",
                  "record on line 1; parse error on line 2, column 12: extraneous or missing \" in quoted-field"}),
    [](const testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

TEST(CsvTolerant, KeepsFaultyRecordsAndGoesOn)
{
    CsvReader reader("a,b,c\n1,2\nx,\"bad\"q,z\n\"\"\"\n4,5,6\n");
    const std::vector<CsvRecord> records = reader.readTolerant();
    const std::vector<CsvRecord> expected = {{"a", "b", "c"}, {"1", "2"}, {"x"}, {}};
    // The quoting fault in line 4 runs to the end of the input, swallowing the last line.
    EXPECT_EQ(records, expected);
}

TEST(CsvTolerant, FieldCountIsSetByTheFirstRecord)
{
    // One field in the first record makes "1,2" a fault, yet read still returns true and fills in
    // the record beside the error.
    CsvReader reader("a\n1,2\n3\n");
    CsvRecord record;
    std::optional<ImportHelper::CsvError> error;
    ASSERT_TRUE(reader.read(record, error));
    EXPECT_FALSE(error);
    ASSERT_TRUE(reader.read(record, error));
    ASSERT_TRUE(error);
    EXPECT_EQ(record, (CsvRecord{"1", "2"}));
    ASSERT_TRUE(reader.read(record, error));
    // A good record clears the error left by the one before, so the caller need not reset it.
    EXPECT_FALSE(error);
    // False means the end of the input, not a fault.
    EXPECT_FALSE(reader.read(record, error));
}

} // namespace
