/*
 * Checks Base64 coding, gzip inflation, content type detection and the attachment budget against
 * fixed inputs. The gzip inputs are packed in memory by a local zlib helper, so these tests read
 * no sample files. Two outcomes are kept apart: damaged Base64 or gzip data still gives the bytes
 * decoded before the fault, while data that is no gzip, unpacks too far or exceeds the budget
 * throws ImportFailure.
 */
#include "utils/Attachments.h"
#include "utils/Base64.h"
#include "utils/Gzip.h"
#include "utils/ImportFailure.h"
#include "utils/MimeType.h"

#include <gtest/gtest.h>

#include <zlib.h>

using namespace ImportHelper;

namespace {

std::string gzip(const std::string& data)
{
    z_stream stream{};
    // Adding 16 to MAX_WBITS makes zlib write a gzip header and trailer instead of its own
    // wrapper.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    // The single deflate call below has no loop to enlarge the buffer, so the whole result must
    // fit from the start. deflateBound needs the initialised stream to count the wrapper in.
    std::string out(deflateBound(&stream, data.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

TEST(Base64, RoundTripsEveryRemainderLength)
{
    // One byte over a multiple of three gives two padding signs, two bytes give one. The last row
    // needs its explicit length, as the string would otherwise end at the NUL; its bytes 00 FF FE
    // also reach both signs of the alphabet, '/' and '+'.
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"", ""},        {"h", "aA=="},         {"he", "aGU="},
        {"hel", "aGVs"}, {"hello", "aGVsbG8="}, {std::string("\0\xff\xfe", 3), "AP/+"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encodeBase64(c.bytes), c.text);
        const Base64Decoded decoded = decodeBase64(c.text);
        EXPECT_TRUE(decoded.ok) << c.text;
        EXPECT_EQ(decoded.bytes, c.bytes) << c.text;
    }
}

TEST(Base64, LineBreaksAreSkippedOtherFaultsKeepTheWholeQuantaBefore)
{
    // In "aGVsbG8" the quantum "aGVs" gives "hel", and the incomplete "bG8" adds nothing.
    const struct {
        const char* text;
        bool ok;
        const char* bytes;
    } cases[] = {
        {"aGVs\r\nbG8=\n", true, "hello"},
        {"aGVsbG8", false, "hel"},      // missing padding
        {"aGVs bG8=", false, "hel"},    // a blank is no part of the alphabet
        {"aGVsbG8=aGVs", false, "hel"}, // data after the padding
        {"a===", false, ""},
        {"aGV*", false, ""},
    };
    for (const auto& c : cases) {
        const Base64Decoded decoded = decodeBase64(c.text);
        EXPECT_EQ(decoded.ok, c.ok) << c.text;
        EXPECT_EQ(decoded.bytes, c.bytes) << c.text;
    }
}

TEST(Gzip, InflatesKeepsWhatPrecedesABreakAndRefusesNonGzip)
{
    const std::string text(5000, 'x');
    const std::string packed = gzip(text + "tail");
    EXPECT_EQ(gunzip(packed, 1 << 20), text + "tail");

    // Cut short: what was inflated before the break stays.
    const std::string cut = gunzip(packed.substr(0, packed.size() - 12), 1 << 20);
    // The 12 bytes removed are the 8-byte gzip trailer and the last 4 bytes of compressed data.
    // How much survives depends on the inflater, so only a non-empty, correct beginning is asked
    // for.
    EXPECT_FALSE(cut.empty());
    EXPECT_EQ(cut, (text + "tail").substr(0, cut.size()));

    // A damaged check sum after complete data: the data stays.
    std::string damaged = packed;
    // The trailer holds a 4-byte CRC and then a 4-byte length, so the fifth byte from the end is
    // the last one of the CRC.
    damaged[damaged.size() - 5] ^= 0x55;
    EXPECT_EQ(gunzip(damaged, 1 << 20), text + "tail");

    EXPECT_THROW(gunzip("hello", 1 << 20), ImportFailure);
    EXPECT_THROW(gunzip("", 1 << 20), ImportFailure);
}

TEST(Gzip, RefusesDataThatUnpacksBeyondTheLimit)
{
    const std::string bomb = gzip(std::string(4 << 20, '\0'));
    EXPECT_LT(bomb.size(), 8u << 10);
    EXPECT_THROW(gunzip(bomb, 1 << 20), ImportFailure);
    // The limit is inclusive: output of exactly 4 MiB passes a 4 MiB limit.
    EXPECT_EQ(gunzip(bomb, 4 << 20).size(), 4u << 20);
}

TEST(MimeType, FixedAnswersForEmptyAndUnknownContent)
{
    EXPECT_EQ(mimeTypeOf(""), "inode/x-empty");
    EXPECT_EQ(mimeTypeOf("hello\n"), "text/plain");
    EXPECT_EQ(mimeTypeOf(std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\0\0\0\0", 29)),
              "image/png");
    EXPECT_EQ(mimeTypeOf(std::string("\x01\x02\x03\x04\xfe\xfd", 6)), "application/octet-stream");
}

TEST(AttachmentBudget, RefusesWhatNoLongerFits)
{
    AttachmentBudget budget(10);
    budget.charge(6);
    budget.charge(4);
    // 6 + 4 uses up the budget of 10 exactly, which is allowed; one more byte throws.
    EXPECT_THROW(budget.charge(1), ImportFailure);

    const nlohmann::json record = attachmentRecord("a.txt", "hello");
    EXPECT_EQ(record, (nlohmann::json{{"compressed", false},
                                      {"data", "aGVsbG8="},
                                      {"format", "base64"},
                                      {"kind", "text/plain"},
                                      {"name", "a.txt"}}));
}

} // namespace
