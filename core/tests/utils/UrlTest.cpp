/*
 * Checks a URL class that splits text into decoded, normalised components and builds text from
 * them again. A bad text raises no error in the constructor or in setStr; parsing happens on the
 * first access, which is where parse_error appears. Building with str() applies further rules and
 * throws build_error for components that parse well but cannot be written unambiguously. The
 * tables therefore separate texts that parse, texts that survive a round trip, texts that fail to
 * parse and texts that fail only when built. Error messages are compared word for word, so
 * rewording one breaks these tests.
 */
#include "utils/Url.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

using Kelvra::Url;

namespace {

struct ComponentCase {
    std::string text;
    std::string scheme;
    std::string userInfo;
    std::string host;
    int ipVersion;
    std::string port;
    std::string path;
    std::string fragment;
};

void PrintTo(const ComponentCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class UrlComponents : public ::testing::TestWithParam<ComponentCase> {};

// The constructor takes the text without judging it, and the first accessor parses it. Host and
// scheme are expected in lower case; user info, path and fragment keep their case.
TEST_P(UrlComponents, SplitsAndNormalises)
{
    const ComponentCase& c = GetParam();
    Url url(c.text);
    EXPECT_EQ(url.scheme(), c.scheme);
    EXPECT_EQ(url.userInfo(), c.userInfo);
    EXPECT_EQ(url.host(), c.host);
    EXPECT_EQ(url.ipVersion(), c.ipVersion);
    EXPECT_EQ(url.port(), c.port);
    EXPECT_EQ(url.path(), c.path);
    EXPECT_EQ(url.fragment(), c.fragment);
}

// Dot segments are resolved and doubled slashes merged, so "/a//b/." becomes "/a/b/", where the
// final dot leaves its slash. Going above the top stops there: "/.." is "/", and the relative
// "a/../.." is empty. A '+' in a path stays a plus, unlike in a query. After '#', a '?' is
// ordinary text, so "#a%20b?c" has no query.
INSTANTIATE_TEST_SUITE_P(
    Table, UrlComponents,
    ::testing::Values(ComponentCase{"", "", "", "", -1, "", "", ""},
                      ComponentCase{"HTTP://User:Pw@Example.COM:8080/A/b#Frag", "http", "User:Pw", "example.com", 0,
                                    "8080", "/A/b", "Frag"},
                      ComponentCase{"https://192.168.001.1/", "https", "", "192.168.001.1", 4, "", "/", ""},
                      // Too short for an IPv4 address: a registered name.
                      ComponentCase{"http://1.2.3/", "http", "", "1.2.3", 0, "", "/", ""},
                      ComponentCase{"mailto:someone@example.com", "mailto", "", "", -1, "", "someone@example.com", ""},
                      ComponentCase{"//example.com/x", "", "", "example.com", 0, "", "/x", ""},
                      ComponentCase{"file:///etc/hosts", "file", "", "", 0, "", "/etc/hosts", ""},
                      ComponentCase{"http://h:0/", "http", "", "h", 0, "0", "/", ""},
                      ComponentCase{"http://h:65535", "http", "", "h", 0, "65535", "", ""},
                      ComponentCase{"http://[::1]:8080/", "http", "", "::1", 6, "8080", "/", ""},
                      // Bytes between "]" and the end of the authority that are not a port are passed over.
                      ComponentCase{"http://[::1]junk/", "http", "", "::1", 6, "", "/", ""},
                      ComponentCase{"http://[vA.x]/", "http", "", "x", 10, "", "/", ""},
                      ComponentCase{"x:/a/./b/../c", "x", "", "", -1, "", "/a/c", ""},
                      ComponentCase{"/a/b/", "", "", "", -1, "", "/a/b/", ""},
                      ComponentCase{"/a/..", "", "", "", -1, "", "/", ""},
                      ComponentCase{"/..", "", "", "", -1, "", "/", ""},
                      ComponentCase{"a/../..", "", "", "", -1, "", "", ""},
                      ComponentCase{"/a//b/.", "", "", "", -1, "", "/a/b/", ""},
                      // Decoding runs before normalisation: an encoded "/" becomes a boundary.
                      ComponentCase{"/a%2F..%2Fb", "", "", "", -1, "", "/b", ""},
                      ComponentCase{"/%41%c3+", "", "", "", -1, "", "/A\xC3+", ""},
                      ComponentCase{"#a%20b?c", "", "", "", -1, "", "", "a b?c"}));

struct RoundTripCase {
    std::string text;
    std::string built;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class UrlRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Compares the built text rather than the components, so it covers both parsing and encoding.
TEST_P(UrlRoundTrip, BuildsNormalisedText)
{
    Url url(GetParam().text);
    EXPECT_EQ(url.str(), GetParam().built);
    // The built text is itself normalised: building it again changes nothing.
    Url again(GetParam().built);
    EXPECT_EQ(again.str(), GetParam().built);
}

// A port is dropped only when it is the default of its own scheme: 443 goes for https but stays
// for http. In an IPv6 address the longest run of zero groups becomes "::", the first one on a
// tie, and a single zero group is written out. Escapes are decoded and written again only where
// needed: '=' may stand plain in a value ("?a=%3D" becomes "?a=="), but in a key it would end the
// key, so "%3D" stays.
INSTANTIATE_TEST_SUITE_P(
    Table, UrlRoundTrip,
    ::testing::Values(
        RoundTripCase{"", ""},
        RoundTripCase{"HTTP://User@Example.COM:80/a/./b/../c?x=1+2#f", "http://User@example.com/a/c?x=1+2#f"},
        RoundTripCase{"https://h:443/p", "https://h/p"}, RoundTripCase{"http://h:443/p", "http://h:443/p"},
        RoundTripCase{"https://h:80/p", "https://h:80/p"}, RoundTripCase{"mailto:a@b.c", "mailto:a@b.c"},
        RoundTripCase{"x:///a/b", "x:/a/b"}, RoundTripCase{"//h/p", "//h/p"},
        RoundTripCase{"https://[2001:DB8:0:0:1:0:0:1]:443/", "https://[2001:db8::1:0:0:1]/"},
        RoundTripCase{"http://[0:0:0:0:0:0:0:1]/", "http://[::1]/"},
        RoundTripCase{"http://[0:0:0:0:0:0:0:0]/", "http://[::]/"}, RoundTripCase{"http://[::]/", "http://[::]/"},
        RoundTripCase{"http://[1:0:2:0:3:0:4:0]/", "http://[1:0:2:0:3:0:4:0]/"},
        RoundTripCase{"http://[::1.2.3.4]/", "http://[::1.2.3.4]/"},
        RoundTripCase{"http://[::FFFF:10.0.0.1]/", "http://[::ffff:10.0.0.1]/"},
        RoundTripCase{"http://[1:0:0:0:0:0:10.0.0.1]/", "http://[1::10.0.0.1]/"},
        RoundTripCase{"http://[0001:0:0:1::]/", "http://[1:0:0:1::]/"},
        RoundTripCase{"http://[1:0:0:2:0:0:0:3]/", "http://[1:0:0:2::3]/"},
        RoundTripCase{"http://[1:2:3:4:5:6:7::]/", "http://[1:2:3:4:5:6:7:0]/"},
        RoundTripCase{"http://[vA.x]/", "http://[va.x]/"}, RoundTripCase{"/a%41%c3%25", "/aA%C3%25"},
        RoundTripCase{"/a%20b%2f", "/a%20b/"}, RoundTripCase{"?a=1+2", "?a=1+2"}, RoundTripCase{"?a=%3D", "?a=="},
        RoundTripCase{"?%3D=x", "?%3D=x"}, RoundTripCase{"?a=b=c;d=%2B%26%3B", "?a=b=c&d=%2B%26%3B"},
        RoundTripCase{"?a=", "?a"}, RoundTripCase{"?a", "?a"}, RoundTripCase{"?", ""},
        RoundTripCase{"#%23x", "#%23x"}));

// Entries are a list, not a map, so repeated keys survive in their order. queryValue returns the
// first match and compares case exactly. It gives "" both for a missing key and for an empty
// value, so query() is needed to tell them apart. ';' separates entries just as '&' does, and '+'
// is read as a space.
TEST(UrlTest, QueryEntriesKeepOrderAndDuplicates)
{
    Url url("http://h/?a=1&b=x+y&a=2;c");
    const Url::QueryList expected{{"a", "1"}, {"b", "x y"}, {"a", "2"}, {"c", ""}};
    EXPECT_EQ(url.query(), expected);
    EXPECT_EQ(url.queryValue("a"), "1");
    EXPECT_EQ(url.queryValue("A"), "");
    EXPECT_EQ(url.queryValue("missing"), "");

    // A trailing '&' yields an entry with empty key and value. Parsing accepts it, but building
    // refuses it, as the build error table shows.
    Url trailing("?a=1&");
    const Url::QueryList withEmpty{{"a", "1"}, {"", ""}};
    EXPECT_EQ(trailing.query(), withEmpty);
}

// addQuery takes raw text and never replaces an existing key: the second "fields" goes to the end,
// and queryValue still returns the first. Encoding happens in str(), where the space becomes '+'
// and the '&' becomes "%26", because a plain '&' would start a new entry.
TEST(UrlTest, AddQueryAppendsToParsedEntries)
{
    Url url("https://api.example.com/v1/files?fields=id");
    url.addQuery("q", "name = 'a&b'");
    url.addQuery("fields", "x");
    EXPECT_EQ(url.str(), "https://api.example.com/v1/files?fields=id&q=name+=+'a%26b'&fields=x");
    EXPECT_EQ(url.queryValue("fields"), "id");
}

// Shared by the parse and the build error tests; the message must match in full.
struct ErrorCase {
    std::string text;
    std::string message;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class UrlParseErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(UrlParseErrors, RefusesWithExactMessage)
{
    Url url(GetParam().text);
    try {
        url.host();
        // FAIL() returns from the test, so the check after the catch block runs only once the
        // expected error has been caught.
        FAIL() << "no error for " << GetParam().text;
    } catch (const Url::parse_error& e) {
        EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
    // A failed parse stores nothing, so the next access fails the same way.
    EXPECT_THROW(url.path(), std::invalid_argument);
}

// Most messages quote the bad component and the whole text; the one for percent sequences quotes
// neither. A port must be a number up to 65535 without a leading zero, so "080" fails while "0" is
// accepted in the component table. Queries are handled late: "/%zz#a b" reports the fragment, but
// "/%zz?a b" reports the path's percent sequence before the query is looked at. Query entries are
// then taken one by one, so a bad first value hides a bad second key.
INSTANTIATE_TEST_SUITE_P(
    Table, UrlParseErrors,
    ::testing::Values(ErrorCase{"a b", "Path 'a b' in 'a b' is invalid"},
                      ErrorCase{"1x:y", "Scheme in '1x:y' is invalid"}, ErrorCase{":y", "Scheme in ':y' is invalid"},
                      ErrorCase{"http://us%20er@h/", "User info in 'http://us%20er@h/' is invalid"},
                      ErrorCase{"http://[::1/x", "Missing ] in 'http://[::1/x'"},
                      ErrorCase{"http://[vAB.x]/", "Host address in 'http://[vAB.x]/' is invalid"},
                      ErrorCase{"http://[g::1]/", "Host address in 'http://[g::1]/' is invalid"},
                      ErrorCase{"http://h%41/", "Host address in 'http://h%41/' is invalid"},
                      ErrorCase{"http://a b/", "Host address in 'http://a b/' is invalid"},
                      ErrorCase{"http://h:/", "Port '' in 'http://h:/' is invalid"},
                      ErrorCase{"http://h:65536/", "Port '65536' in 'http://h:65536/' is invalid"},
                      ErrorCase{"http://h:080/", "Port '080' in 'http://h:080/' is invalid"},
                      ErrorCase{"http://h:8a/", "Port '8a' in 'http://h:8a/' is invalid"},
                      ErrorCase{"http://[::1]:99999/", "Port '99999' in 'http://[::1]:99999/' is invalid"},
                      ErrorCase{"http://h/a|b?x", "Path '/a|b' in 'http://h/a|b?x' is invalid"},
                      ErrorCase{"http://h/#a#b", "Fragment 'a#b' in 'http://h/#a#b' is invalid"},
                      ErrorCase{"?a<b=1", "Query key 'a<b' in '?a<b=1' is invalid"},
                      ErrorCase{"?a=1&b=x\"y", "Query value 'x\"y' in '?a=1&b=x\"y' is invalid"},
                      ErrorCase{"/%4", "Invalid percent encoding"}, ErrorCase{"/%G1", "Invalid percent encoding"},
                      ErrorCase{"/a%", "Invalid percent encoding"}, ErrorCase{"?a=%zz", "Invalid percent encoding"},
                      ErrorCase{"#%", "Invalid percent encoding"},
                      // Checks run in a fixed order: the port before the path, the path before the fragment,
                      // character classes before percent sequences.
                      ErrorCase{"http://h:x/a b", "Port 'x' in 'http://h:x/a b' is invalid"},
                      ErrorCase{"/a b#c d", "Path '/a b' in '/a b#c d' is invalid"},
                      ErrorCase{"/%zz#a b", "Fragment 'a b' in '/%zz#a b' is invalid"},
                      ErrorCase{"/%zz?a b", "Invalid percent encoding"},
                      ErrorCase{"/?a=%zz&b c", "Invalid percent encoding"}));

// IPv6 texts that pass the character test but describe no address of eight 16-bit groups.
class UrlBadIpv6 : public ::testing::TestWithParam<std::string> {};

TEST_P(UrlBadIpv6, RefusedAsInvalidHost)
{
    // The error message quotes the full text, so it is kept for the comparison below.
    const std::string text = "http://[" + GetParam() + "]/";
    Url url(text);
    try {
        url.host();
        FAIL() << "accepted " << GetParam();
    } catch (const Url::parse_error& e) {
        EXPECT_EQ(std::string(e.what()), "Host address in '" + text + "' is invalid");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, UrlBadIpv6,
                         ::testing::Values("1:2:3:4:5:6:7:8:9", "12345::1", "1::2::3", ":::1", "1:2",
                                           ":1:2:3:4:5:6:7:8",
                                           "1:2:3:4:5:6:7:8:", "1:2:3:4:5:6:7:8::", "1:2:3:4:5:6:7:1.2.3.4", "::1.2.3",
                                           "::1.2.3.4.5", "1.2.3.4", "::1:2.3", "abcdef::"));

// The limit applies to the whole text. The prefix has 9 characters, so 80000 - 9 = 79991 letters
// just fit, and the path has one character more, 79992, because its leading '/' belongs to the
// prefix.
TEST(UrlTest, RefusesTextsOverTheLengthLimit)
{
    const std::string prefix = "http://h/";
    Url atLimit(prefix + std::string(Url::kMaxLength - prefix.size(), 'a'));
    EXPECT_EQ(atLimit.path().size(), Url::kMaxLength - prefix.size() + 1);

    Url over(prefix + std::string(Url::kMaxLength - prefix.size() + 1, 'a'));
    try {
        // The length is also checked on access: the constructor above, outside the try block, must
        // not throw.
        over.scheme();
        FAIL();
    } catch (const Url::parse_error& e) {
        EXPECT_STREQ(e.what(), "URI is longer than 80000 characters");
    }
}

class UrlBuildErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(UrlBuildErrors, RefusesWithExactMessage)
{
    Url url(GetParam().text);
    // Shows that the text parses, so that the error below can come only from building.
    ASSERT_NO_THROW(url.path());
    try {
        url.str();
        FAIL() << "built " << GetParam().text;
    } catch (const Url::build_error& e) {
        EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
    // The stored text is kept when building fails.
    url.setStr(GetParam().text);
    EXPECT_THROW(url.str(), std::runtime_error);
}

// Building refuses results that would read back as something else. "a%3Ab/c" decodes to the path
// "a:b/c", and written that way its "a" would be taken for a scheme. User info or a port without a
// host is refused too. A missing key has its own message when it is in the first entry.
INSTANTIATE_TEST_SUITE_P(
    Table, UrlBuildErrors,
    ::testing::Values(ErrorCase{"urn:isbn:123", "The first segment of the relative path can't contain ':'"},
                      ErrorCase{"a%3Ab/c", "The first segment of the relative path can't contain ':'"},
                      ErrorCase{"x://user@/p", "User info defined, but host is empty"},
                      ErrorCase{"x://:8080/p", "Port defined, but host is empty"},
                      ErrorCase{"?a=1&", "A query entry has no key"},
                      ErrorCase{"?=1", "First query entry has no key"}));

// addQuery accepts an empty key without complaint; the error comes later, from str().
TEST(UrlTest, AddedEntryWithoutKeyCannotBeBuilt)
{
    Url url;
    url.addQuery("", "v");
    try {
        url.str();
        FAIL();
    } catch (const Url::build_error& e) {
        EXPECT_STREQ(e.what(), "First query entry has no key");
    }
}

// setStr discards nothing visibly until the next access, which parses the new text. Host, port and
// query must then all come from it, with none left over from the first URL.
TEST(UrlTest, SetStrReparsesAndKeepsOldComponentsUntilAccess)
{
    Url url("http://a.example/x");
    EXPECT_EQ(url.host(), "a.example");
    url.setStr("https://B.example:8443/y?k=v");
    EXPECT_EQ(url.host(), "b.example");
    EXPECT_EQ(url.port(), "8443");
    EXPECT_EQ(url.queryValue("k"), "v");

    // A text that fails to parse leaves the object unparsed; a good text repairs it.
    url.setStr("http://h:99999/");
    EXPECT_THROW(url.host(), Url::parse_error);
    url.setStr("http://c/");
    EXPECT_EQ(url.str(), "http://c/");
}

// Sends the byte values 1 to 255 through encoding and parsing. Zero is left out of the range.
TEST(UrlTest, EncodesEveryByteOutsideTheKeptClasses)
{
    std::string all;
    for (int b = 1; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    Url url;
    url.addQuery("k", all);
    const std::string built = url.str();
    // Parsing the built text gives the exact bytes back.
    Url back(built);
    EXPECT_EQ(back.queryValue("k"), all);
    // The permitted set includes '%' and '+' because the encoder itself writes them, for escapes
    // and for spaces. Separators such as '&', ';' and '#' are missing from it, so one that was
    // left plain fails here. The cast to unsigned char is needed because std::isalnum is undefined
    // for negative values other than EOF.
    for (char c : built.substr(4)) {
        const bool plain = std::isalnum(static_cast<unsigned char>(c)) ||
                           std::string("-._~!$'()*,=@:/?%+").find(c) != std::string::npos;
        EXPECT_TRUE(plain) << "unencoded byte " << static_cast<int>(static_cast<unsigned char>(c));
    }
}

} // namespace
