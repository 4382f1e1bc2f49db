#include "utils/HttpResponse.h"
#include "utils/HttpClient.h"

#include <gtest/gtest.h>

using namespace Kelvra;

namespace {

TEST(HttpResponseTest, ErrorRanges)
{
    struct Case {
        int status;
        bool error;
    };
    const Case cases[] = {{-1, true},   {0, false},   {1, true},   {28, true},  {99, true},  {100, false},
                          {200, false}, {399, false}, {400, true}, {404, true}, {599, true}, {600, false}};
    for (const Case& c : cases) {
        HttpResponse r;
        r.setStatusCode(c.status);
        EXPECT_EQ(r.isError(), c.error) << c.status;
    }
}

TEST(HttpResponseTest, HeaderLookupIsExactAndTrimmed)
{
    HttpResponse r;
    r.setHeaders({{"Content-Type", " text/html\r"}, {"Empty", " \r"}, {"Tabbed", "\t v \t"}});
    EXPECT_EQ(r.getHeader("Content-Type"), "text/html");
    EXPECT_EQ(r.getHeader("content-type"), "");
    EXPECT_EQ(r.getHeader("Empty"), "");
    EXPECT_EQ(r.getHeader("Tabbed"), "v");
    EXPECT_EQ(r.getHeader("Missing"), "");
}

TEST(HttpResponseTest, DiagnosticText)
{
    HttpResponse r;
    r.setUrl("https://example.test/x");
    r.setBody("hello");
    r.setStatusCode(201);
    r.setHeaders({{"B", " 2"}, {"A", " 1"}});
    EXPECT_EQ(r.toString(), "Http Response String\nUrl : https://example.test/x\nBody : hello\nHtppStatus Code : 201"
                            "\nIs File object Available : False\nResponse header size : 2\n------HEADERS------\n"
                            "A :  1\nB :  2\n");
}

TEST(UrlEscapeTest, EncodesAllButUnreservedBytes)
{
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {"a b&c=d/e+f", "a%20b%26c%3Dd%2Fe%2Bf"},
        {"\xc3\xa9", "%C3%A9"},
        {std::string("nul\0byte", 8), "nul%00byte"},
        {"100%", "100%25"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(urlEscape(c.in), c.out) << c.in;
}

} // namespace
