/*
 * Builds items from a template and checks what is copied, what starts empty and what is set anew.
 * Title, category, icon and fields come from the template, uuid and vault from the caller, and the
 * times from the clock. Values start as empty strings rather than null, so callers can read them
 * without a check. A template without fields must still give an item that can take new ones.
 */
#include "records/Item.h"
#include "records/Template.h"
#include "utils/Clock.h"

#include <gtest/gtest.h>

using namespace Kelvra;

namespace {

const std::string kUuid = "0f8fad5b-d9cb-469f-a165-70867728950e";

// The order numbers 1, 3, 2 run against the sequence of the fields on purpose, so sorting by them
// would be noticed. The last arguments are hints such as "user", which must not turn up as values.
Template loginShape()
{
    Template shape("login.default", "Login", Icon(Icon::BuiltIn, "login/default"), "login", 5, false);
    shape.fields.emplace_back(10, "Username", "username", false, 1, "user");
    shape.fields.emplace_back(11, "Password", "password", true, 3, "pass");
    shape.fields.emplace_back(13, "Website", "url", false, 2, "");
    return shape;
}

TEST(ItemFromTemplate, OneEmptyFieldPerTemplateFieldAndFreshTimes)
{
    // The clock is read on both sides of the constructor, so its times can be bounded without a
    // fixed clock.
    const int64_t before = currentTimeSeconds();
    const Item item(loginShape(), kUuid, "primary");
    const int64_t after = currentTimeSeconds();

    EXPECT_EQ(item.uuid, kUuid);
    EXPECT_EQ(item.vaultUuid, "primary");
    EXPECT_EQ(item.title, "Login");
    EXPECT_EQ(item.templateType, "login.default");
    EXPECT_EQ(item.category, "login");
    EXPECT_EQ(item.icon.file, "login/default");
    EXPECT_EQ(item.subtitle, "");
    EXPECT_EQ(item.autoSubmit, 1);
    EXPECT_EQ(item.favorite + item.trashed + item.archived + item.deleted + item.wearable + item.usageCount, 0);
    EXPECT_EQ(item.lastUsed, 0);
    for (int64_t time : {item.createdAt, item.metaUpdatedAt, item.fieldUpdatedAt}) {
        EXPECT_GE(time, before);
        EXPECT_LE(time, after);
    }
    // The three times must be identical and not merely close: with separate clock readings they
    // could fall on either side of a second.
    EXPECT_EQ(item.createdAt, item.metaUpdatedAt);
    EXPECT_EQ(item.createdAt, item.fieldUpdatedAt);
    ASSERT_TRUE(item.getNote());
    EXPECT_TRUE(item.getNote()->empty());

    // In the template's order, not by order number.
    const int32_t uids[] = {10, 11, 13};
    const int32_t orders[] = {1, 3, 2};
    ASSERT_EQ(item.fields.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const ItemField& field = *item.fields[i];
        EXPECT_EQ(field.uid, uids[i]);
        EXPECT_EQ(field.order, orders[i]);
        EXPECT_EQ(field.itemUuid, kUuid);
        ASSERT_TRUE(field.value);
        EXPECT_TRUE(field.value->empty());
        EXPECT_TRUE(field.isValid());
    }
    EXPECT_EQ(item.fields[1]->sensitive, 1);
    EXPECT_EQ(item.fields[1]->type, "password");
    EXPECT_FALSE(item.placeholder->isValid());
}

TEST(ItemFromTemplate, AnEmptyTemplateGivesAnItemWithoutFields)
{
    const Template shape("misc.blank", "Blank", Icon(), "misc", 0, false);
    Item item(shape, kUuid, "primary");
    EXPECT_TRUE(item.fields.empty());
    EXPECT_EQ(item.autoSubmit, 1);
    EXPECT_FALSE(item.getFieldByUid(10).isValid());
    // The field is not a reserved one, so its generated uid comes from the range that starts at
    // 5001.
    EXPECT_EQ(item.addField("text", "Extra", makeSecureString("x"), 5, false, false) >= 5001, true);
    // The highest order of an item without fields counts as 1, so the first field added gets 2.
    EXPECT_EQ(item.fields.back()->order, 2);
}

} // namespace
