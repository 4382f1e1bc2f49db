/*
 * Checks one-time code generation from the Base32 decoder up to the code text a user would see.
 * The published vectors fix the arithmetic, and the text tables fix how a bare secret or an
 * otpauth URI is read, including the defaults for unusable parameters. Most tests pass the time
 * in, so their results are fixed; the two next-period tests use the system clock and retry when a
 * period ends during the calls. The layers report failure differently: the code functions give an
 * empty string and an optional reason, while computeHotp and base32Decode give -1.
 */
#include "utils/Totp.h"
#include "utils/Base32.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <ostream>
#include <string>

using namespace Kelvra;

namespace {

// The RFC 6238 test seeds (ASCII "1234567890" repeated to 20, 32 and 64 bytes) in Base32.
const std::string kSha1Seed = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";
// 32 bytes are 256 bits, which need 52 characters of 5 bits, so four '=' fill the last group of
// eight. Inside a URI this padding also puts '=' into a query value, which must not be split there
// again.
const std::string kSha256Seed = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZA====";
const std::string kSha512Seed =
    "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNA=";

struct VectorCase {
    std::string algorithm; // as written in the URI
    std::string seed;
    // Needs 64 bits: the vector time 20000000000 does not fit in 32.
    std::int64_t time;
    std::string code8; // published 8-digit code
};

// GoogleTest finds this function by argument-dependent lookup and uses it to print the parameter
// in failure messages, so it has to stay in the namespace of its type.
void PrintTo(const VectorCase& c, std::ostream* os) { *os << c.algorithm << "@" << c.time; }

class TotpVectors : public ::testing::TestWithParam<VectorCase> {};

// One published code serves three lengths, because a shorter code is the same number modulo a
// smaller power of ten, which means its last digits. From "94287082", six digits take substr(2) =
// "287082" and seven take substr(1) = "4287082".
TEST_P(TotpVectors, MatchPublishedCodesForEachDigitCount)
{
    const VectorCase& c = GetParam();
    for (int digits : {6, 7, 8}) {
        const std::string uri = "otpauth://totp/Kelvra:alice@example.com?secret=" + c.seed +
                                "&algorithm=" + c.algorithm + "&digits=" + std::to_string(digits) + "&issuer=Kelvra";
        std::string error;
        EXPECT_EQ(computeTotpCodeAt(uri, c.time, &error), c.code8.substr(8 - digits)) << uri;
        // Success must leave the reason empty, since callers may test it instead of the code.
        EXPECT_EQ(error, "");
    }
}

// The times 1111111109 and 1111111111 lie on either side of a period boundary: divided by 30 they
// give the counters 37037036 and 37037037, so their codes must differ. The mixed spellings such as
// "sHa512" show that the algorithm name is matched without regard to case.
INSTANTIATE_TEST_SUITE_P(Rfc6238, TotpVectors,
                         ::testing::Values(VectorCase{"SHA1", kSha1Seed, 59, "94287082"},
                                           VectorCase{"SHA1", kSha1Seed, 1111111109, "07081804"},
                                           VectorCase{"SHA1", kSha1Seed, 1111111111, "14050471"},
                                           VectorCase{"SHA1", kSha1Seed, 1234567890, "89005924"},
                                           VectorCase{"SHA1", kSha1Seed, 2000000000, "69279037"},
                                           VectorCase{"SHA1", kSha1Seed, 20000000000, "65353130"},
                                           VectorCase{"SHA256", kSha256Seed, 59, "46119246"},
                                           VectorCase{"SHA256", kSha256Seed, 1111111109, "68084774"},
                                           VectorCase{"sha256", kSha256Seed, 1111111111, "67062674"},
                                           VectorCase{"Sha256", kSha256Seed, 1234567890, "91819424"},
                                           VectorCase{"SHA256", kSha256Seed, 2000000000, "90698825"},
                                           VectorCase{"SHA256", kSha256Seed, 20000000000, "77737706"},
                                           VectorCase{"SHA512", kSha512Seed, 59, "90693936"},
                                           VectorCase{"sha512", kSha512Seed, 1111111109, "25091201"},
                                           VectorCase{"SHA512", kSha512Seed, 1111111111, "99943326"},
                                           VectorCase{"SHA512", kSha512Seed, 1234567890, "93441116"},
                                           VectorCase{"sHa512", kSha512Seed, 2000000000, "38618901"},
                                           VectorCase{"SHA512", kSha512Seed, 20000000000, "47863826"},
                                           // Unknown names fall back to SHA-1.
                                           VectorCase{"MD5", kSha1Seed, 59, "94287082"}));

struct TextCase {
    std::string text;
    // Empty when the text must be refused.
    std::string code;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class TotpTexts : public ::testing::TestWithParam<TextCase> {};

// All at the time 1111111111 with the SHA-1 seed unless the text says otherwise.
TEST_P(TotpTexts, ReadSecretAndParameters)
{
    std::string error;
    EXPECT_EQ(computeTotpCodeAt(GetParam().text, 1111111111, &error), GetParam().code);
    // Exactly one of code and reason is filled: a code comes without a reason, and a refusal must
    // give one.
    EXPECT_EQ(error.empty(), !GetParam().code.empty());
}

// Unusable digit counts ("9", "eight") fall back to 6 rather than failing. The period changes the
// counter: 1111111111 / 60 is 18518518 and 1111111111 / 45 is 24691358, where the default of 30
// gives 37037037. The order of the parameters does not matter, and the "hotp" type is still
// computed from the time.
INSTANTIATE_TEST_SUITE_P(
    Table, TotpTexts,
    ::testing::Values(TextCase{kSha1Seed, "050471"}, TextCase{"gezdgnbvgy3tqojqgezdgnbvgy3tqojq", "050471"},
                      TextCase{"GEZD GNBV GY3T QOJQ GEZD GNBV GY3T QOJQ", "050471"},
                      TextCase{kSha1Seed + "====", "050471"},
                      TextCase{"GEZD-GNBV-GY3T-QOJQ-GEZD-GNBV-GY3T-QOJQ", "050471"},
                      // Non-ASCII characters are dropped before anything else.
                      TextCase{"GEZD\xC2\xA0GNBVGY3TQOJQGEZDGNBVGY3TQOJQ", "050471"},
                      TextCase{"otpauth://totp/x?secret=" + kSha1Seed, "050471"},
                      TextCase{"otpauth://totp/x?secret=gezd gnbv gy3t qojq gezd gnbv gy3t qojq&digits=8", "14050471"},
                      TextCase{"otpauth://totp/x?secret=" + kSha1Seed + "&digits=6", "050471"},
                      TextCase{"otpauth://totp/x?secret=" + kSha1Seed + "&digits=9", "050471"},
                      TextCase{"otpauth://totp/x?secret=" + kSha1Seed + "&digits=eight", "050471"},
                      TextCase{"otpauth://totp/x?digits=7&secret=" + kSha1Seed, "4050471"},
                      TextCase{"otpauth://hotp/x?secret=" + kSha1Seed + "&algorithm=", "050471"},
                      // The URI's period decides the counter; an unusable one is 30 seconds.
                      TextCase{"otpauth://totp/x?secret=" + kSha1Seed + "&period=60", "360094"},
                      TextCase{"otpauth://totp/x?period=45&secret=" + kSha1Seed, "581063"},
                      TextCase{"otpauth://totp/x?secret=" + kSha1Seed + "&period=0", "050471"},
                      TextCase{"otpauth://totp/x?secret=" + kSha1Seed + "&period=-60", "050471"},
                      // Without a secret the whole URI is taken as one, and ':' and '/' are not Base32.
                      TextCase{"otpauth://totp/x?issuer=Kelvra", ""}, TextCase{"GEZD#GNBV", ""}, TextCase{"", ""},
                      TextCase{"====", ""}, TextCase{std::string(161, 'A'), ""}));

TEST(TotpTest, PadsShortValuesWithZeros)
{
    // Counter 44 of the SHA-1 seed truncates to ...000152.
    EXPECT_EQ(computeTotpCodeAt(kSha1Seed, 44 * 30, nullptr), "000152");
    // Counter 44 covers the times 1320 to 1349, so the last second of the period must still give
    // the same code.
    EXPECT_EQ(computeTotpCodeAt(kSha1Seed, 44 * 30 + 29, nullptr), "000152");
    // computeHotp takes the modulus, here 10^6 for six digits, and returns a plain number. The
    // leading zeros are therefore added by the text functions above it.
    EXPECT_EQ(computeHotp(kSha1Seed, 44, 1000000, TotpDigest::Sha1), 152);
    // 160 characters is the longest secret taken.
    EXPECT_EQ(computeTotpCodeAt(std::string(160, 'A'), 59, nullptr).size(), 6u);
}

// The three texts fail in different places: a broken percent sequence in a parameter, a character
// not allowed in the host, and a port above 65535. Reasons may end up in logs or on screen, so
// none may quote the secret, although the URI that contains it is what failed.
TEST(TotpTest, BadUriGivesReasonWithoutTheSecret)
{
    const std::string secret = "JBFHX9CSUMMI2IFV";
    for (const std::string& text : {"otpauth://totp/x?secret=" + secret + "&issuer=%zz",
                                    "otpauth://to|tp/x?secret=" + secret, "otpauth://totp:99999/x?secret=" + secret}) {
        std::string error;
        std::string code;
        // A malformed URI must not let an exception escape to the caller; it shows as an empty
        // code and a reason.
        EXPECT_NO_THROW(code = computeTotpCodeAt(text, 59, &error)) << text;
        EXPECT_EQ(code, "");
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find(secret), std::string::npos) << error;
        // The variant that reads the clock has no reason to hand back, so the empty string is its
        // sole sign of failure.
        EXPECT_EQ(computeTotpCode(text, false), "");
    }
}

// computeTotpCode reads the clock itself, so the expected codes can be fixed only if the calls
// began and ended in the same period. The clock is read before and after: 119 and 120 give the
// periods 3 and 4, and that attempt is dropped. An attempt inside one period does the checks and
// returns.
TEST(TotpTest, NextPeriodIsTheFollowingCode)
{
    using namespace std::chrono;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const auto before = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
        const std::string current = computeTotpCode(kSha1Seed, false);
        const std::string next = computeTotpCode(kSha1Seed, true);
        const auto after = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
        if (before / 30 != after / 30)
            continue; // crossed a period boundary while computing
        EXPECT_EQ(current, computeTotpCodeAt(kSha1Seed, before, nullptr));
        EXPECT_EQ(next, computeTotpCodeAt(kSha1Seed, before + 30, nullptr));
        return;
    }
    // Reached only when all three attempts crossed a boundary.
    FAIL() << "could not stay inside one period";
}

// With a period of 60, the next code lies 60 seconds ahead. Adding a fixed 30 would stay in the
// current period whenever the call falls in its first half, and would then return the current code
// again.
TEST(TotpTest, NextPeriodFollowsTheUrisPeriod)
{
    using namespace std::chrono;
    const std::string text = "otpauth://totp/x?secret=" + kSha1Seed + "&period=60";
    EXPECT_EQ(totpPeriodSeconds(text), 60);
    EXPECT_EQ(totpPeriodSeconds(kSha1Seed), 30);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const auto before = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
        const std::string next = computeTotpCode(text, true);
        const auto after = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
        if (before / 60 != after / 60)
            continue; // crossed a period boundary while computing
        EXPECT_EQ(next, computeTotpCodeAt(text, before + 60, nullptr));
        return;
    }
}

// Calls the counter-based function directly, with no time involved. Entry 1, "287082", equals the
// last six digits of the SHA-1 vector for time 59 above, because 59 / 30 is counter 1.
TEST(HotpTest, Rfc4226Vectors)
{
    const char* expected[] = {"755224", "287082", "359152", "969429", "338314",
                              "254676", "287922", "162583", "399871", "520489"};
    for (std::uint32_t counter = 0; counter < 10; ++counter) {
        const std::int32_t value = computeHotp(kSha1Seed, counter, 1000000, TotpDigest::Sha1);
        EXPECT_EQ(value, std::stoi(expected[counter])) << counter;
    }
}

// Valid values run from 0 to the modulus minus 1, so -1 cannot be mistaken for a code. "AB"
// carries 10 bits and yields one byte, which is enough. "AB=" fails although computeTotpCodeAt
// accepts a padded seed: padding has to be removed before the secret gets here.
TEST(HotpTest, UnusableSecretsGiveMinusOne)
{
    EXPECT_EQ(computeHotp("", 1, 1000000, TotpDigest::Sha1), -1);
    EXPECT_EQ(computeHotp("A", 1, 1000000, TotpDigest::Sha1), -1); // 5 bits: no whole byte
    EXPECT_EQ(computeHotp("AB=", 1, 1000000, TotpDigest::Sha1), -1);
    EXPECT_EQ(computeHotp(std::string(161, 'A'), 1, 1000000, TotpDigest::Sha1), -1);
    EXPECT_GE(computeHotp("AB", 1, 1000000, TotpDigest::Sha1), 0);
}

struct Base32Case {
    std::string text;
    // Number of decoded bytes, or -1 for text that must be refused.
    int result;
    std::string bytes;
};

void PrintTo(const Base32Case& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class Base32Decode : public ::testing::TestWithParam<Base32Case> {};

TEST_P(Base32Decode, Decodes)
{
    unsigned char out[64];
    // Filling with a nonzero pattern ensures that the zero found after the decoded bytes was
    // written by the decoder.
    std::memset(out, 0xAA, sizeof out);
    const int n = base32Decode(GetParam().text, out, sizeof out);
    // Has to stop the test on a mismatch, because n is used as a length and an index below.
    ASSERT_EQ(n, GetParam().result);
    if (n >= 0) {
        // The length is passed explicitly, so a zero byte in the decoded data would not shorten
        // the comparison.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<std::size_t>(n)), GetParam().bytes);
        EXPECT_EQ(out[n], 0);
    }
}

// Bits that do not fill a byte are dropped: "MZXQ" has 20 bits and gives 2 bytes. In "1111" each
// character reads as L = 01011, and the first 16 bits of the repeated pattern are 5A D6; "8888"
// reads as B = 00001 and gives 08 42. '=' is refused at this level. The last row passes its length
// so that the embedded zero byte reaches the decoder.
INSTANTIATE_TEST_SUITE_P(Table, Base32Decode,
                         ::testing::Values(Base32Case{"", 0, ""}, Base32Case{"MY", 1, "f"}, Base32Case{"MZXQ", 2, "fo"},
                                           Base32Case{"MZXW6", 3, "foo"}, Base32Case{"MZXW6YQ", 4, "foob"},
                                           Base32Case{"MZXW6YTB", 5, "fooba"}, Base32Case{"MZXW6YTBOI", 6, "foobar"},
                                           Base32Case{"mzxw-6ytb oi\r\n", 6, "foobar"},
                                           // 0, 1 and 8 stand for O, L and B.
                                           Base32Case{"MZXW6YTB0I", 6, "foobar"},
                                           Base32Case{"1111", 2, std::string("\x5A\xD6", 2)},
                                           Base32Case{"8888", 2, std::string("\x08\x42", 2)},
                                           Base32Case{"MZXW6===", -1, ""}, Base32Case{"MZ9W", -1, ""},
                                           Base32Case{std::string("MZ\0W", 4), -1, ""}));

// The room given is 3 although the buffer has 4 bytes, so the last byte shows any write beyond the
// room.
TEST(Base32Test, StopsWhenTheRoomIsFull)
{
    unsigned char out[4];
    std::memset(out, 0xAA, sizeof out);
    // Characters past the room are not looked at, so the '!' does not fail the decode.
    EXPECT_EQ(base32Decode("MZXW6YTBOI!", out, 3), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), "foo");
    // The terminating zero is written only when there is room for it; after a full decode the
    // caller must rely on the returned length.
    EXPECT_EQ(out[3], 0xAA);
}

} // namespace
