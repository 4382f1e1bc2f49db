/*
 * Checks the JSON that Parser writes for items: the short form for lists, and the full form with
 * note, fields and audit. Items are built in memory by makeItem and addField, then written through
 * fullJson, whose switches choose plain or encrypted values and whether history is included. The
 * audit tests place due dates around the current time, so they depend on the clock and on how the
 * limits treat equality.
 */
#include "codec/Parser.h"
#include "records/Item.h"
#include "utils/Clock.h"
#include "utils/MemoryCipher.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace Kelvra;
using nlohmann::json;

namespace {

constexpr int64_t kDay = 86400;

std::unique_ptr<Item> makeItem(const char* note = "")
{
    return std::make_unique<Item>("0f8fad5b-d9cb-469f-a165-70867728950e", "primary", 10, 20, 30, "Bank", "sub",
                                  makeSecureString(note), Icon(), 1, 0, 0, 1, "cat", "login.default", 0, 4, 50);
}

// The returned reference points to the field object itself, which the item owns through a pointer.
// It therefore stays valid when later calls make the vector grow, and the tests rely on that.
ItemField& addField(Item& item, int32_t uid, const std::string& type, const char* value)
{
    item.fields.push_back(std::make_unique<ItemField>(item.uuid, uid, "L", type, makeSecureString(value), 0, 0, 1, 5, 5,
                                                      static_cast<int32_t>(item.fields.size()), 0, 0, 0));
    // A strength of -1 marks the field as not estimated, and the writer then leaves the key
    // "strength" out.
    item.fields.back()->strength = -1;
    return *item.fields.back();
}

// By default values are plain and history is left out, so a test names just what it changes.
json fullJson(const Item& item, bool plainValues = true, bool noHistory = true)
{
    ItemJsonOptions options;
    options.plainValues = plainValues;
    options.noHistory = noHistory;
    options.vaultUuid = "primary";
    return Parser::itemMetaWithAuditToJSON(item, options);
}

} // namespace

TEST(ParserItemJSON, MetaAndFullShapes)
{
    auto item = makeItem();
    const json meta = Parser::itemMetaToJSON(*item, false);
    // The two forms are no subset of each other: usage and trash state appear in the short one
    // only, note, fields and audit in the full one only. "fav_url" is in neither for this item.
    for (const char* key : {"last_used", "usage_count", "trashed", "archived"})
        EXPECT_TRUE(meta.contains(key)) << key;
    for (const char* key : {"template", "auto_submit", "note", "fields", "audit", "fav_url"})
        EXPECT_FALSE(meta.contains(key)) << key;

    const json full = fullJson(*item);
    for (const char* key : {"template", "auto_submit", "note", "fields", "audit", "wearable"})
        EXPECT_TRUE(full.contains(key)) << key;
    for (const char* key : {"last_used", "usage_count", "trashed", "archived", "fav_url"})
        EXPECT_FALSE(full.contains(key)) << key;
    EXPECT_EQ(full["icon"].dump(), R"({"fav":"","image":{"file":"misc/login"},"type":1,"uuid":""})");
    EXPECT_EQ(full["note"], "");
    // An empty note stays an empty string in protected mode too; it is not encrypted.
    EXPECT_EQ(fullJson(*item, false)["note"], "");
    const json& audit = full["audit"];
    // The lists are written even when nothing was found, so a reader can index them without
    // checking for the key.
    for (const char* key : {"pwned", "weak", "identical", "expired", "expiring-soon", "breached", "twoFA"})
        EXPECT_TRUE(audit[key].is_array() && audit[key].empty()) << key;
    EXPECT_EQ(audit["isTwoFAExists"], false);

    std::vector<std::unique_ptr<ItemMeta>> list;
    list.push_back(makeItem());
    list.push_back(makeItem());
    EXPECT_EQ(Parser::itemMetaListToJSON(list, false).size(), 2u);
}

TEST(ParserItemJSON, ValuesPlainOrProtectedAndHistoryAlwaysProtected)
{
    auto item = makeItem("my note");
    ItemField& password = addField(*item, 11, "password", "s3cret");
    // Stored newest first, with times 7 and 3, and the JSON must keep that order.
    password.history.push_back(std::make_unique<FieldHistoryEntry>(makeSecureString("older"), 7));
    password.history.push_back(std::make_unique<FieldHistoryEntry>(makeSecureString("oldest"), 3));
    addField(*item, 12, "text", "");

    const json plainJson = fullJson(*item, true);
    EXPECT_EQ(plainJson["note"], "my note");
    EXPECT_EQ(plainJson["fields"][0]["value"], "s3cret");
    EXPECT_FALSE(plainJson["fields"][0].contains("history")) << "no history asked for";
    EXPECT_FALSE(plainJson["fields"][0].contains("strength")) << "not estimated";
    EXPECT_EQ(plainJson["fields"][1]["value"], "");

    const json sealedJson = fullJson(*item, false);
    const std::string sealedValue = sealedJson["fields"][0]["value"];
    // The encrypted text is not compared with a fixed value; it must differ from the plain one and
    // decrypt back to it.
    EXPECT_NE(sealedValue, "s3cret");
    EXPECT_EQ(*MemoryCipher::instance().decrypt(sealedValue), "s3cret");
    EXPECT_EQ(*MemoryCipher::instance().decrypt(sealedJson["note"]), "my note");

    // The last argument, false, asks for the history. Its values are encrypted although the
    // field's own value is asked for in plain form.
    const json withHistory = Parser::itemFieldToJSON(password, "login.default", true, false);
    ASSERT_EQ(withHistory["history"].size(), 2u);
    EXPECT_EQ(*MemoryCipher::instance().decrypt(withHistory["history"][0]["value"]), "older");
    EXPECT_EQ(withHistory["history"][1]["updated_at"], 3);
    // Without entries the key "history" is left out, even when history is asked for.
    EXPECT_FALSE(Parser::itemFieldToJSON(*item->fields[1], "login.default", true, false).contains("history"));

    // The watch's shape: plain values with their history, the history still protected.
    const json watchJson = fullJson(*item, true, false);
    EXPECT_EQ(watchJson["fields"][0]["value"], "s3cret");
    ASSERT_EQ(watchJson["fields"][0]["history"].size(), 2u);
    EXPECT_EQ(*MemoryCipher::instance().decrypt(watchJson["fields"][0]["history"][1]["value"]), "oldest");
    EXPECT_FALSE(watchJson["fields"][1].contains("history"));
}

TEST(ParserItemJSON, AuditSectionOfPasswordsAndCards)
{
    const int64_t now = currentTimeSeconds();
    // The remainder of the division is the time since midnight UTC, so the limit is the start of
    // today plus seven days. It lies more than six days ahead at any hour, which leaves ample room
    // for a date one minute away.
    const int64_t limit = now - (now % kDay) + 7 * kDay;
    auto item = makeItem();
    ItemField& weakExpired = addField(*item, 11, "password", "abc");
    weakExpired.strength = 1;
    // A password is due at valueUpdatedAt + expiry: now - 10 days + 9 days is one day ago.
    weakExpired.valueUpdatedAt = now - 10 * kDay;
    weakExpired.expiry = 9 * kDay; // due yesterday
    ItemField& pwned = addField(*item, 12, "password", "abc");
    pwned.strength = -2;
    ItemField& dueNow = addField(*item, 13, "password", "x");
    dueNow.strength = 4;
    dueNow.valueUpdatedAt = now + 60; // due well inside the window even if the clock ticks
    dueNow.expiry = 1;
    ItemField& atLimit = addField(*item, 14, "password", "x");
    atLimit.strength = 4;
    // The sum is exactly the limit, and the field must be missing from "expiring-soon": the limit
    // itself is outside the window.
    atLimit.valueUpdatedAt = limit - 5;
    atLimit.expiry = 5; // due exactly at the limit
    // This field and the next have strength 0, below the 1 that lists field 11 as weak, and still
    // must not appear: one because of its uid, the other because it is excluded.
    ItemField& reserved = addField(*item, 4001, "password", "x");
    reserved.strength = 0;
    ItemField& excluded = addField(*item, 15, "password", "x");
    excluded.strength = 0;
    excluded.excluded = 1;
    // The blanks around the date must not keep the card from being recognised as expired.
    addField(*item, 16, "ccExpiry", " 01/2001 ");
    addField(*item, 17, "ccExpiry", "12/2999");
    addField(*item, 18, "totp", "");

    const json audit = fullJson(*item)["audit"];
    EXPECT_EQ(audit["weak"], json::parse(R"([{"field_uid":11,"strength":1}])"));
    EXPECT_EQ(audit["pwned"], json::parse(R"([{"field_uid":12,"strength":-2}])"));
    ASSERT_EQ(audit["expired"].size(), 2u);
    // The date is computed from the same "now" as the field, so a clock tick in between does not
    // matter.
    EXPECT_EQ(audit["expired"][0],
              json({{"field_uid", 11}, {"strength", 1}, {"expiry_date", now - kDay}, {"expired_type", "password"}}));
    EXPECT_EQ(audit["expired"][1], json::parse(R"({"field_uid":16,"expired_type":"creditcard"})"));
    ASSERT_EQ(audit["expiring-soon"].size(), 1u);
    EXPECT_EQ(audit["expiring-soon"][0]["field_uid"], 13);
    EXPECT_EQ(audit["isTwoFAExists"], false) << "an empty code field";

    // The field 18 with its empty value did not count; one field with a value is enough to turn
    // the flag on.
    addField(*item, 19, "totp", "JBSWY3DP");
    EXPECT_EQ(fullJson(*item)["audit"]["isTwoFAExists"], true);
}

TEST(ParserItemJSON, PasswordDueThisSecondIsNeitherExpiredNorExpiring)
{
    // The clock may tick between setting up and writing: retry until one second held.
    for (int attempt = 0; attempt < 5; ++attempt) {
        auto item = makeItem();
        const int64_t now = currentTimeSeconds();
        ItemField& f = addField(*item, 11, "password", "x");
        f.strength = 4;
        // The due time is now - 100 + 100, the current second. Expired means strictly before now
        // and expiring strictly after it, so neither list holds the field.
        f.valueUpdatedAt = now - 100;
        f.expiry = 100;
        const json audit = fullJson(*item)["audit"];
        // If the clock moved on, the writer may have seen the password as expired, so this round
        // proves nothing and is dropped.
        if (currentTimeSeconds() != now)
            continue;
        EXPECT_TRUE(audit["expired"].empty());
        EXPECT_TRUE(audit["expiring-soon"].empty());
        return;
    }
}
