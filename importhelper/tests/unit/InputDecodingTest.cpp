/*
 * Checks how an input file is read and brought to UTF-8 before it is parsed as CSV or XML. Small
 * temporary files and two UTF-16 encoders supply the input, with or without a byte order mark. The
 * mark alone decides whether text is converted; failures to open or read a file, an empty CSV file
 * and an oversized file surface as ImportFailure.
 */
#include "utils/InputDecoding.h"
#include "utils/ImportFailure.h"
#include "utils/InputFile.h"
#include "utils/TextDecoding.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

using namespace ImportHelper;

namespace {

// Owns a file on disk for the length of a test: created with the given bytes, removed by the
// destructor.
class TempFile {
public:
    explicit TempFile(const std::string& content)
    {
        char name[] = "/tmp/importhelper-test-XXXXXX";
        // mkstemp replaces the X characters in the array with the name it chose, so the array must
        // be writable. The descriptor is not needed, as the content goes in through a stream.
        const int fd = mkstemp(name);
        if (fd >= 0)
            close(fd);
        m_path = name;
        // The unnamed stream is closed at the end of this statement, so the content is on file
        // before a test opens the path.
        std::ofstream(m_path, std::ios::binary) << content;
    }
    ~TempFile() { std::remove(m_path.c_str()); }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// Writes the low byte of each unit first. A character beyond U+FFFF is already two units in a
// u16string, so surrogate pairs need no special care.
std::string utf16le(const std::u16string& text, bool bom = true)
{
    std::string out = bom ? "\xFF\xFE" : "";
    for (const char16_t unit : text) {
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>(unit >> 8);
    }
    return out;
}

std::string utf16be(const std::u16string& text)
{
    std::string out = "\xFE\xFF";
    for (const char16_t unit : text) {
        out += static_cast<char>(unit >> 8);
        out += static_cast<char>(unit & 0xFF);
    }
    return out;
}

// In the broken input the bytes after "a" are 00 D8, a high surrogate, then 62 00, the letter b,
// and a single 41. The surrogate without its partner and the odd byte each become U+FFFD. The
// expected text is split in two literals because b would otherwise be read as part of the hex
// escape.
TEST(Utf16, DecodesByByteOrderMark)
{
    EXPECT_EQ(decodeInput(utf16le(u"name,p\u00e4ss\n\U0001F511,x")), "name,p\xc3\xa4ss\n\xf0\x9f\x94\x91,x");
    EXPECT_EQ(decodeInput(utf16be(u"a,\u20ac")), "a,\xe2\x82\xac");
    EXPECT_EQ(decodeInput("\xFF\xFE"), "");
    // Broken input still decodes: an unpaired surrogate and an odd last byte.
    EXPECT_EQ(decodeInput(utf16le(u"a") + std::string("\x00\xD8", 2) + std::string("b\0", 2) + "\x41"),
              "a\xef\xbf\xbd"
              "b\xef\xbf\xbd");
    // No mark: bytes as they are, a UTF-8 mark included; UTF-16 without a mark is not guessed.
    EXPECT_EQ(decodeInput("\xEF\xBB\xBFx"), "\xEF\xBB\xBFx");
    EXPECT_EQ(decodeInput(utf16le(u"ab", false)), utf16le(u"ab", false));
}

TEST(DecodingCsv, Utf16FileGivesTheSameRecordsAsUtf8)
{
    TempFile utf8("name,url\nSite,https://example.com\n");
    TempFile utf16(utf16le(u"name,url\r\nSite,https://example.com\r\n"));
    EXPECT_EQ(DecodingCsv(utf16.path()).readAll(), DecodingCsv(utf8.path()).readAll());
}

TEST(DecodingCsv, FailuresOfTheFile)
{
    TempFile empty("");
    try {
        // The constructor itself must throw; nothing is read from the object.
        DecodingCsv(empty.path());
        FAIL();
    } catch (const ImportFailure& failure) {
        EXPECT_STREQ(failure.what(), "EOF");
    }
    try {
        DecodingCsv("/nonexistent/dir/export.csv");
        FAIL();
    } catch (const ImportFailure& failure) {
        EXPECT_STREQ(failure.what(), "open /nonexistent/dir/export.csv: No such file or directory");
        EXPECT_EQ(failure.details()["Op"], "open");
        EXPECT_EQ(failure.details()["Path"], "/nonexistent/dir/export.csv");
        EXPECT_EQ(failure.details()["Err"], 2);
    }
}

TEST(DecodeHtmlXML, Utf16DeclarationNamesUtf8AndTheRestStays)
{
    const std::u16string xml =
        u"<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"yes\"?><db><note>encoding=\"x\" kept</note></db>";
    // Only the encoding named in the declaration is changed, since the converted text would
    // contradict it. The same words inside the note element stay.
    TempFile file(utf16be(xml));
    EXPECT_EQ(DecodeHtmlXML(file.path()),
              "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?><db><note>encoding=\"x\" kept</note></db>");

    const std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<db/>";
    // This file has no UTF-16 mark, so it comes back unchanged, its declaration included.
    TempFile plain(utf8);
    EXPECT_EQ(DecodeHtmlXML(plain.path()), utf8);
}

TEST(InputFile, RefusesMoreThanTheLimit)
{
    TempFile file("x");
    // Growing the file with truncate gives it one byte more than the limit without writing that
    // much data.
    ASSERT_EQ(truncate(file.path().c_str(), static_cast<off_t>(kMaxInputBytes + 1)), 0);
    try {
        readWholeFile(file.path());
        FAIL();
    } catch (const ImportFailure& failure) {
        EXPECT_STREQ(failure.what(), "The file is too large to import (more than 256 MiB)");
    }
}

// On Linux a directory can be opened for reading and only the read itself fails, so this reaches a
// different failure from a missing file.
TEST(InputFile, DirectoryIsAReadFailure) { EXPECT_THROW(readWholeFile("/tmp"), ImportFailure); }

} // namespace
