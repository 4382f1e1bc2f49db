// The autofill rows gathered from item fields: each item once per site and
// package, in the order first met, however many items share the site.
#include "vault/CacheRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Kelvra;

namespace {

std::string uuidOf(int n) { return "0c000000-0000-4000-8000-" + std::to_string(100000000000 + n); }

TEST(CacheRows, ManyLoginsOfOneSiteAreListedOnceEachInTheOrderMet)
{
    constexpr int kLogins = 3000;
    CacheRows rows(false);
    for (int n = 0; n < kLogins; ++n) {
        rows.add(uuidOf(n), "url", "", "https://www.shop.test/login");
        // A second address of the same site, and the same address again.
        rows.add(uuidOf(n), "url", "", "https://shop.test/cart");
        rows.add(uuidOf(n), "url", "", "https://www.shop.test/login");
        rows.add(uuidOf(n), ".Android#", "", "com.shop.app");
        rows.add(uuidOf(n), ".Android#", "", "com.shop.app");
    }
    std::vector<std::string> expected;
    for (int n = 0; n < kLogins; ++n)
        expected.push_back(uuidOf(n));
    ASSERT_EQ(rows.domains.size(), 2u);
    EXPECT_EQ(rows.domains.at("shop.test").uuids(), expected);
    EXPECT_EQ(rows.domains.at("www.shop.test").uuids(), expected);
    EXPECT_EQ(rows.packages.at("com.shop.app").uuids(), expected);
    EXPECT_EQ(rows.domains.at("shop.test").toJson(), nlohmann::json(expected));
    EXPECT_EQ(rows.items.size(), static_cast<size_t>(kLogins));
}

TEST(CacheRows, HashesAreKeptPerItemAndAnAddressWithoutHostListsNothing)
{
    CacheRows rows(true);
    rows.add(uuidOf(1), "username", "aaaa", "");
    rows.add(uuidOf(1), "password", "0123456789abcdef", "");
    rows.add(uuidOf(1), "url", "", "https://a.example.com:8443/x");
    rows.add(uuidOf(2), "url", "", "");
    EXPECT_EQ(rows.items.at(uuidOf(1)).userNameHashes, std::vector<std::string>{"aaaa"});
    EXPECT_EQ(rows.items.at(uuidOf(1)).passwordHashes, std::vector<std::string>{"01234"});
    ASSERT_EQ(rows.domains.size(), 1u);
    EXPECT_EQ(rows.domains.at("a.example.com:8443").uuids(), std::vector<std::string>{uuidOf(1)});
}

} // namespace
