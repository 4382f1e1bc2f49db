#include "utils/DomainOfUrl.h"
#include "utils/PublicSuffix.h"
#include "utils/ThreadHandler_desktop.h"

#include <gtest/gtest.h>

using namespace Kelvra;

TEST(DomainOfUrl, RegistrableDomainsAndHostsWithPorts)
{
    struct Case {
        std::string url;
        bool withPort;
        std::string expected;
    };
    const Case cases[] = {
        {"  https://mail.example.com/inbox  ", false, "example.com"},
        {"mail.example.com", false, "example.com"},
        {"example.com:8443", true, "example.com:8443"},
        {"https://example.com:8443/x", false, "example.com"},
        {"https://sub.example.com/", true, "sub.example.com"},
        {"https://login.example.com:443/", true, "login.example.com:443"},
        {"192.168.1.10", false, "192.168.1.10"},
        {"http://192.168.1.10:8080/admin", true, "192.168.1.10:8080"},
        {"https://mail.example.co.uk/", false, "example.co.uk"},
        {"example.co.uk", false, "example.co.uk"},
        {"a.b.c.example.com.au", false, "example.com.au"},
        {"localhost", false, "localhost"},
        {"http://localhost:3000/", true, "localhost:3000"},
        {"printer.intranet.lan", false, "printer.intranet.lan"}, // no listed suffix: the host
        {"co.uk", false, "co.uk"},                               // a public suffix itself
        {"https://user:secret@Login.Example.COM/", false, "example.com"},
        {"https://b\xc3\xbc"
         "cher.de/",
         false, "xn--bcher-kva.de"},
        {"https://shop.b\xc3\xbc"
         "cher.de/",
         true, "shop.xn--bcher-kva.de"},
        {"alice.github.io", false, "alice.github.io"}, // private suffixes count too
        {"ftp://files.example.org/pub", false, "example.org"},
        {"", false, ""},
        {"   ", false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(domainOfUrl(c.url, c.withPort), c.expected) << "'" << c.url << "' port " << c.withPort;
}

TEST(DomainOfUrl, SuffixRulesWithWildcardsAndExceptions)
{
    struct Case {
        std::string host;
        std::string suffix;
        std::string registrable;
    };
    const Case cases[] = {
        {"www.example.com", ".com", "example.com"},
        {"city.kawasaki.jp", ".kawasaki.jp", "city.kawasaki.jp"},       // exception to *.kawasaki.jp
        {"shop.x.kawasaki.jp", ".x.kawasaki.jp", "shop.x.kawasaki.jp"}, // wildcard rule
        {"10.0.0.1", "", "10.0.0.1"},
        {"intranet", "", "intranet"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(longestPublicSuffix(c.host), c.suffix) << c.host;
        EXPECT_EQ(registrableDomain(c.host), c.registrable) << c.host;
    }
}

TEST(DomainOfUrl, CalledWithoutAnInstance)
{
    EXPECT_EQ(ThreadHandler_desktop::domainForUrl("https://www.example.com/", false), "example.com");
    EXPECT_EQ(ThreadHandler_desktop::domainForUrl("example.com:8080", true), "example.com:8080");
}
