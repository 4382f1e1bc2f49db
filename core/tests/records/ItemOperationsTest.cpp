/*
 * Covers the operations on a whole item: adding fields, generating their uids, looking values up
 * by type, cloning and the debug text. A last test checks that constructors with many similar
 * arguments put each into the right member. Two helpers build the data: one makes an item without
 * fields, the other appends a field with a chosen uid, order and deleted mark. Most expected
 * values depend on those choices, so changing a helper shifts several tests.
 */
#include "records/Attachment.h"
#include "records/Folder.h"
#include "records/Item.h"
#include "vault/PasswordHistoryRecord.h"

#include <gtest/gtest.h>

#include <set>

using namespace Kelvra;

namespace {

std::unique_ptr<SecureString> text(const std::string& value) { return makeSecureString(value.c_str()); }

// Most flags and counters are non-zero, so the clone test can tell a value that was reset from one
// that was never set. The creation time of 10 likewise differs clearly from any clock reading.
std::unique_ptr<Item> emptyItem()
{
    return std::make_unique<Item>("it-1", "primary", 10, 20, 30, "Title", "Sub", text("secret note"), Icon(), 1, 1, 0,
                                  1, "login", "login.default", 1, 5, 40);
}

// Appends straight to the list instead of calling addField, which would choose the uid and the
// order itself.
void add(Item& item, int32_t uid, const std::string& type, const std::string& value, int32_t order, int32_t deleted = 0)
{
    item.fields.push_back(
        std::make_unique<ItemField>(item.uuid, uid, "label", type, text(value), deleted, 0, 1, 1, 1, order, 0, 0, 0));
}

TEST(ItemOperations, FieldsAddedToAnEmptyItem)
{
    auto item = emptyItem();
    EXPECT_FALSE(item->getFieldByUid(7).isValid()) << "the placeholder answers a missing uid";
    EXPECT_TRUE(item->getFirstFieldValueOfType("password").empty());
    EXPECT_EQ(item->getMaxFieldOrder(), 1);

    const int32_t uid = item->addField("password", "Password", text("pw"), 77, true, false);
    ASSERT_EQ(item->fields.size(), 1u);
    const ItemField& field = *item->fields[0];
    EXPECT_EQ(field.uid, uid);
    EXPECT_EQ(field.order, 2) << "one more than the least maximum of 1";
    EXPECT_EQ(field.itemUuid, "it-1");
    EXPECT_EQ(field.sensitive, 1);
    EXPECT_EQ(field.historical, 1);
    EXPECT_EQ(field.updatedAt, 77);
    EXPECT_EQ(field.valueUpdatedAt, 77);
    EXPECT_TRUE(field.changed);
    // A null value is accepted and stored as an empty string, so a field's value can be
    // dereferenced afterwards.
    EXPECT_EQ(item->addField("text", "", nullptr, 78, false, false) != uid, true);
    EXPECT_EQ(item->fields[1]->order, 3);
    EXPECT_TRUE(item->fields[1]->value->empty());
}

TEST(ItemOperations, GeneratedUidsStayInsideTheirRangeAndAreFree)
{
    auto item = emptyItem();
    // Fills the whole range from 5001 to 9998 except one, 4997 fields in all. A generator that
    // gave up after some random tries, or returned a taken uid, would fail here.
    for (int uid = 5001; uid <= 9998; ++uid)
        if (uid != 6000)
            add(*item, uid, "text", "", 1);
    EXPECT_EQ(item->generateFieldUid(false), 6000) << "the one free uid is found";
    std::set<int32_t> seen;
    for (int i = 0; i < 3000; ++i) {
        const int32_t reserved = item->generateFieldUid(true);
        // Reserved uids lie from 4001 to 4998, which is 998 values. The draws are not added to the
        // item, so repeats among the 3000 are allowed; the count of distinct ones only shows that
        // the results vary.
        EXPECT_GT(reserved, 4000);
        EXPECT_LT(reserved, 4999);
        seen.insert(reserved);
    }
    EXPECT_GT(seen.size(), 100u);
}

TEST(ItemOperations, LookupsByType)
{
    auto item = emptyItem();
    // The fields are stored in an order unlike their display order, and empty, deleted and
    // differently capitalised ones are mixed in, so each lookup has something to pass over.
    add(*item, 1, "url", "", 1);
    add(*item, 2, "url", "https://b.example", 4);
    add(*item, 3, "URL", "https://case.example", 2);
    add(*item, 4, "email", "", 3);
    add(*item, 5, "username", "gone", 5, 1);
    add(*item, 6, "url", "https://a.example", 3);
    add(*item, 7, "password", "deleted", 1, 1);
    add(*item, 8, "password", "", 2);
    add(*item, 9, "password", "live", 6);

    // The list follows the storage order: b.example is stored first although its order of 4 is
    // behind the 3 of a.example. The empty url and the type "URL" are left out.
    EXPECT_EQ(item->getUrlFieldValues(), (std::vector<std::string>{"https://b.example", "https://a.example"}));
    EXPECT_EQ(item->getUsernameFieldValues(), (std::vector<std::string>{""})) << "an empty email counts";
    // Among the url fields, the one with order 1 is empty and is skipped; of the two filled ones,
    // order 3 comes before order 4.
    EXPECT_EQ(std::string(item->getFirstFieldValueOfType("url").c_str()), "https://a.example")
        << "display order decides";
    // The deleted password has order 1 and the empty one order 2, so the search has to go on to
    // order 6.
    EXPECT_EQ(std::string(item->getFirstFieldValueOfType("password").c_str()), "live")
        << "deleted and empty fields are never returned";
    EXPECT_TRUE(item->getFirstFieldValueOfType("Url").empty()) << "types compare exactly";

    item->clearFieldLabels();
    for (const auto& f : item->fields)
        EXPECT_TRUE(f->label.empty());
}

TEST(ItemOperations, CloneIsAFreshLiveCopy)
{
    auto item = emptyItem();
    add(*item, 1, "username", "alice", 1);
    add(*item, 2, "password", "pw", 2);
    item->fields[1]->addHistory(std::make_unique<FieldHistoryEntry>(text("old"), 5));
    // Set here so that the check for 0 on the copy means that it was reset.
    item->archived = 1;

    auto copy = item->cloneWithNewUuid("it-2");
    EXPECT_EQ(copy->uuid, "it-2");
    EXPECT_EQ(copy->favorite, 1);
    EXPECT_EQ(copy->trashed, 0);
    EXPECT_EQ(copy->archived, 0);
    EXPECT_EQ(copy->wearable, 0);
    EXPECT_EQ(copy->usageCount, 0);
    EXPECT_EQ(copy->lastUsed, 0);
    EXPECT_EQ(copy->title, "Title");
    EXPECT_EQ(copy->templateType, "login.default");
    // The copy gets the current time: any present-day clock is far above this bound, while the
    // original's creation time is 10.
    EXPECT_GT(copy->createdAt, 1000000000);
    EXPECT_EQ(copy->createdAt, copy->metaUpdatedAt);
    ASSERT_TRUE(copy->getNote());
    EXPECT_EQ(std::string(copy->getNote()->c_str()), "secret note");
    // This compares the pointers. Two owners of one note would release it twice.
    EXPECT_NE(copy->getNote(), item->getNote()) << "the note is copied, not shared";
    ASSERT_EQ(copy->fields.size(), 2u);
    for (const auto& f : copy->fields) {
        EXPECT_EQ(f->itemUuid, "it-2");
        EXPECT_EQ(f->updatedAt, copy->createdAt);
    }
    // The history moves along with the field, so a copy still knows the former passwords.
    EXPECT_EQ(copy->fields[1]->history.size(), 1u);
    EXPECT_EQ(std::string(copy->fields[0]->value->c_str()), "alice");
}

TEST(ItemOperations, DebugTextCarriesNoSecret)
{
    auto item = emptyItem();
    add(*item, 2, "password", "hunter2-value", 2);
    const std::string debug = item->toDebugString();
    // Searching backwards from position 0 can only match at the start, so a result of 0 means that
    // the text begins with this prefix.
    EXPECT_EQ(debug.rfind("\n\nUUID: it-1\tTemplate_type: login.default\tCategory: login\tTitle: Title\tSubtitle: "
                          "Sub\tWearable: 1\tFavorite: 1\t\n",
                          0),
              0u)
        << debug;
    EXPECT_EQ(debug.substr(debug.size() - 3), "\n\n\n");
    EXPECT_EQ(debug.find("secret note"), std::string::npos);
    EXPECT_EQ(debug.find("hunter2"), std::string::npos);
}

TEST(RecordConstructors, ArgumentOrdersLandInTheirMembers)
{
    // Neighbouring numbers have the same type, so a swap would compile unnoticed; distinct values
    // make it visible. The update time, 3, comes before the creation time, 2.
    const Attachment attachment("at", "it", "a.png", 12, "image/png", 3, 2, 0, 4, -1);
    EXPECT_EQ(attachment.orde, 4);
    EXPECT_EQ(attachment.internal, -1);
    EXPECT_EQ(attachment.createdAt, 2);
    EXPECT_EQ(attachment.updatedAt, 3);

    const Folder folder("f", "Work", "p", "1008", 9, true);
    EXPECT_EQ(folder.parentUuid, "p");
    EXPECT_EQ(folder.updatedAt, 9);
    EXPECT_TRUE(folder.deleted);
    // The path and the vault are not constructor arguments and stay empty until something else
    // sets them.
    EXPECT_TRUE(folder.getFullPath().empty());
    EXPECT_TRUE(folder.vaultUuid.empty());

    const PasswordHistoryRecord record(text("gen"), 5, "example.com", "u", 0);
    EXPECT_EQ(std::string(record.password->c_str()), "gen");
    EXPECT_EQ(record.createdAt, 5);
    EXPECT_EQ(record.domain, "example.com");
    EXPECT_EQ(record.uuid, "u");
}

} // namespace
