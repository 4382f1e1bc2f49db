/*
 * Tests how an item sets the value of its fields of one type, and what that leaves behind in
 * history, change flags and times. A table describes the fields before the call and the values and
 * history sizes expected after it. Starting times of 50 for fields and 100 for the item, against
 * 777 for the call, show exactly what was touched.
 */
#include "records/Item.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Kelvra;

namespace {

struct FieldSpec {
    int32_t uid;
    const char* type;
    const char* value;
    int32_t deleted;
    int32_t historical;
};

// The uid also serves as the display order, so fields stand in the order they are listed. Each
// field starts unchanged with both its times at 50.
std::unique_ptr<Item> itemWith(const std::vector<FieldSpec>& specs)
{
    auto item = std::make_unique<Item>("item-1", "primary", 100, 100, 100, "T", "", nullptr, Icon(), 0, 0, 0, 0,
                                       "login", "login", 0, 0, 0);
    for (const auto& s : specs)
        item->fields.push_back(std::make_unique<ItemField>("item-1", s.uid, "L", s.type, makeSecureString(s.value),
                                                           s.deleted, 0, s.historical, 50, 50, s.uid, 0, 0, 0));
    return item;
}

} // namespace

TEST(ItemFieldValue, SetsTheCandidatesOfTheTypeOnly)
{
    struct Case {
        const char* name;
        std::vector<FieldSpec> fields;
        bool overwrite;
        // The uid of the last field set, or -1 when no field was changed.
        int32_t result;
        std::vector<const char*> values; // per field afterwards
        std::vector<size_t> history;     // history entries per field afterwards
    };
    // In the case with three fields, 1 and 3 are empty and get the new value, 2 keeps "x" because
    // overwrite is off, and the result is 3. The filled fields add no history there because their
    // former value was empty, even though they are historical.
    const std::vector<Case> cases = {
        {"filled field kept without overwrite", {{1, "password", "old", 0, 1}}, false, -1, {"old"}, {0}},
        {"filled field replaced with overwrite", {{1, "password", "old", 0, 1}}, true, 1, {"new"}, {1}},
        {"same value changes nothing", {{1, "password", "new", 0, 1}}, true, -1, {"new"}, {0}},
        {"deleted field never touched", {{1, "password", "", 1, 1}}, true, -1, {""}, {0}},
        {"other types left alone", {{1, "username", "", 0, 1}}, true, -1, {""}, {0}},
        {"every empty field, last uid wins",
         {{1, "password", "", 0, 1}, {2, "password", "x", 0, 1}, {3, "password", "", 0, 1}},
         false,
         3,
         {"new", "x", "new"},
         {0, 0, 0}},
        {"not historical keeps no history", {{1, "password", "old", 0, 0}}, true, 1, {"new"}, {0}},
    };
    for (const auto& c : cases) {
        auto item = itemWith(c.fields);
        EXPECT_EQ(item->setFieldValueOfType("password", "new", 777, c.overwrite), c.result) << c.name;
        for (size_t i = 0; i < c.fields.size(); ++i) {
            const ItemField& f = *item->fields[i];
            EXPECT_STREQ(f.value->c_str(), c.values[i]) << c.name << " field " << i;
            EXPECT_EQ(f.history.size(), c.history[i]) << c.name << " field " << i;
            // The expected change follows from the table: "old" to "new" means a set flag and
            // times of 777, while "new" to "new" must leave the flag clear and the times at 50, so
            // writing an equal value does not count as an edit.
            const bool changed = std::string(c.values[i]) != c.fields[i].value;
            EXPECT_EQ(f.changed, changed) << c.name << " field " << i;
            EXPECT_EQ(f.updatedAt, changed ? 777 : 50) << c.name << " field " << i;
            EXPECT_EQ(f.valueUpdatedAt, changed ? 777 : 50) << c.name << " field " << i;
        }
        // The item's own field time moves only together with a field; a call that returns -1
        // leaves it at 100.
        EXPECT_EQ(item->fieldUpdatedAt, c.result == -1 ? 100 : 777) << c.name;
    }
}

TEST(ItemFieldValue, HistoryKeepsTheFormerValueWithItsTime)
{
    auto item = itemWith({{1, "password", "old", 0, 1}});
    ASSERT_EQ(item->setFieldValueOfType("password", "new", 777, true), 1);
    ASSERT_EQ(item->fields[0]->history.size(), 1u);
    EXPECT_STREQ(item->fields[0]->history[0]->value->c_str(), "old");
    // The entry carries the time the old value had, 50, and not the 777 at which it was replaced.
    EXPECT_EQ(item->fields[0]->history[0]->updatedAt, 50);
}

TEST(ItemFieldValue, PlainSettersReplaceTheirValues)
{
    auto item = itemWith({});
    item->setVaultUuid("1b4e28ba-2fa1-4d2c-883f-0016d3cca427");
    item->setIdenticalGroupKey("ab");
    EXPECT_EQ(item->getVaultUuid(), "1b4e28ba-2fa1-4d2c-883f-0016d3cca427");
    EXPECT_EQ(item->duplicateGroup, "ab");
}
