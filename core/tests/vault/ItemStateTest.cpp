/*
 * Checks what the changes made through the item manager leave in the item and itemfield tables:
 * state flags, update times, blanked contents, wearable marks, breach results and icons. Logins
 * are added through the manager, changed through the manager and then read back with plain SQL, so
 * a mistake in a reading method cannot hide one in a writing method. In the results, columns are
 * joined by "|" and rows by ",". Before a check of times, all of them are set to 1, so a later
 * value above 1 means that the call wrote the current time.
 */
#include "VaultTestSupport.h"

#include "records/Icon.h"
#include "records/Item.h"
#include "vault/ItemManager.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Kelvra;
using namespace VaultTest;

namespace {

const std::string kA = "aaaaaaaa-1111-4111-8111-000000000001";
const std::string kB = "bbbbbbbb-2222-4222-8222-000000000002";

class ItemState : public VaultFixture {
protected:
    // Title and password are derived from the uuid, so a row can be told from its neighbours by
    // its contents. Each login brings three fields, which is where the 3600 further down comes
    // from.
    void addLogins(const std::vector<std::string>& uuids)
    {
        std::vector<std::unique_ptr<Item>> batch;
        for (const auto& u : uuids)
            batch.push_back(makeLogin(u, "Title " + u, "user", "pw-" + u));
        ASSERT_TRUE(items->addItems(batch));
    }
    // Every row of both tables is set back, not just those of one item. Call it after adding
    // items, since adding them writes their times.
    void resetTimes()
    {
        ASSERT_TRUE(exec("update item set meta_updated_at=1,field_updated_at=1,updated_at=1; "
                         "update itemfield set updated_at=1"));
    }
};

} // namespace

TEST_F(ItemState, EachUpdateSetsItsOwnUpdateTimes)
{
    addLogins({kA});
    // meta_updated_at, field_updated_at, item updated_at, field updated_at: 1 = set to now
    struct Case {
        const char* name;
        std::function<bool()> op;
        // Four flags in the order of the query below. "1|0|1|1" for updateWearable, for example,
        // says that the item's meta time, its updated_at and at least one field's time moved,
        // while field_updated_at stayed at 1.
        std::string changed;
    } cases[] = {
        {"deleteItems", [&] { return items->deleteItems({kA}); }, "1|1|1|0"},
        {"markItemsFavorite", [&] { return items->markItemsFavorite({kA}, 1); }, "1|0|1|0"},
        {"markItemsTrashed", [&] { return items->markItemsTrashed({kA}, 1); }, "1|0|1|0"},
        {"markItemsArchived", [&] { return items->markItemsArchived({kA}, 1); }, "1|0|1|0"},
        {"markItemAutoSubmit", [&] { return items->markItemAutoSubmit(kA, 0); }, "1|0|0|0"},
        {"updateWearable", [&] { return items->updateWearable(kA, 1, {1}); }, "1|0|1|1"},
        {"changeCategoryOfItems", [&] { return items->changeCategoryOfItems({kA}, "cat"); }, "1|0|0|0"},
        {"excludeItemsFromAudit", [&] { return items->excludeItemsFromAudit({kA}, 1); }, "0|0|0|1"},
        {"updateItemFormData", [&] { return items->updateItemFormData("[]", kA); }, "1|1|0|0"},
        {"updateItemIcon", [&] { return items->updateItemIcon(kA, Icon().toJSONString()); }, "1|0|1|0"},
        {"increaseUsageCount", [&] { return items->increaseUsageCount(kA); }, "1|0|0|0"},
        {"updatePwnedResultOfItemField", [&] { return items->updatePwnedResultOfItemField(kA, 3, true); }, "0|0|0|1"},
    };
    for (const auto& c : cases) {
        resetTimes();
        // The first case deletes the item, so the row is brought back to life for the ones after
        // it. Other marks, such as trashed or archived, are not undone and pile up from case to
        // case.
        ASSERT_TRUE(exec("update item set deleted=0,usage_count=1"));
        ASSERT_TRUE(c.op()) << c.name;
        // The inner select takes the highest time of the fields, so a single touched field is
        // enough for a 1.
        EXPECT_EQ(one("select meta_updated_at>1,field_updated_at>1,updated_at>1,(select max(updated_at)>1 from "
                      "itemfield) from item"),
                  c.changed)
            << c.name;
    }
    resetTimes();
    // The given time goes into the meta and item times as it is, and field_updated_at keeps its 1.
    // The reset of the usage counts after it writes the current time again, which is why the meta
    // time is then compared with 777.
    ASSERT_TRUE(items->updateLastModifiedForUuid(kA, 777));
    EXPECT_EQ(one("select meta_updated_at,field_updated_at,updated_at from item"), "777|1|777");
    ASSERT_TRUE(items->resetUsageCountOfAllItems());
    EXPECT_EQ(one("select meta_updated_at>777,usage_count,last_used from item"), "1|0|0");
}

TEST_F(ItemState, DeletionBlanksEverythingButTheRow)
{
    addLogins({kA, kB});
    ASSERT_TRUE(items->deleteItems({kA}));
    // Title and subtitle survive this kind of deletion, while note, icon and key are emptied. With
    // the key gone, nothing that was sealed under it can be opened any more.
    EXPECT_EQ(one("select uuid,title,subtitle,deleted,note,icon,length(key) from item where uuid='" + kA + "'"),
              kA + "|Title " + kA + "|user|1|||0");
    // Distinct folds the three fields into one row, so the single expected text also says that
    // they are all alike. A NULL in any column would make the whole concatenation NULL, so the
    // columns are shown to be empty texts.
    EXPECT_EQ(all("select distinct label||'/'||value||'/'||history||'/'||initial||'/'||hash||'/'||deleted||'/'||"
                  "strength||'/'||expiry from itemfield where item_uuid='" +
                  kA + "'"),
              "/////1/-1/-1");
    // The ordinary read treats the item as gone, while the read by uuid below still returns its
    // row.
    EXPECT_EQ(items->getItem(kA), nullptr);
    EXPECT_TRUE(items->getItemByUuid(kA)) << "the row is still there for sync";
    EXPECT_TRUE(items->getItem(kB)) << "other items are untouched";
}

TEST_F(ItemState, ListsOfAnyLengthAreChangedWhole)
{
    std::vector<std::string> uuids;
    for (int i = 0; i < 1200; ++i) {
        char text[40];
        // The number is padded with zeros to twelve digits, which keeps each uuid 36 characters
        // long and fits the buffer with its closing zero.
        snprintf(text, sizeof text, "cccccccc-0000-4000-8000-%012d", i);
        uuids.push_back(text);
    }
    addLogins(uuids);
    ASSERT_TRUE(items->markItemsTrashed(uuids, 1));
    EXPECT_EQ(one("select count(*) from item where trashed=1"), "1200");
    EXPECT_EQ(items->getTrashedItemUUIDs().size(), 1200u);
    // Emptying the trash goes further than deleteItems: the titles and subtitles are blank
    // afterwards too, as the count over all 1200 items shows.
    ASSERT_TRUE(items->deleteTrashedItems());
    EXPECT_EQ(one("select count(*) from item where deleted=1 and key='' and title='' and subtitle='' and "
                  "form_data=''") +
                  "/" + one("select count(*) from itemfield where deleted=1 and value='' and hash=''"),
              "1200/3600");
    EXPECT_TRUE(items->getTrashedItemUUIDs().empty());
    // An empty trash counts as success, unlike an empty uuid list given to markItemsTrashed, which
    // is refused.
    EXPECT_TRUE(items->deleteTrashedItems()) << "nothing left to empty";
}

TEST_F(ItemState, GuardsRefuseBeforeAnyStatement)
{
    addLogins({kA});
    // With the times at 1, even a refused call that wrote nothing but a time would show up in the
    // two checks at the end.
    resetTimes();
    EXPECT_FALSE(items->markItemsTrashed({}, 1));
    EXPECT_EQ(items->lastError(), "Error: UUID list can not be empty.");
    EXPECT_FALSE(items->changeCategoryOfItems({}, "x"));
    EXPECT_FALSE(items->markItemAutoSubmit("", 1));
    EXPECT_EQ(items->lastError(), "Error: UUID can not be empty.");
    EXPECT_FALSE(items->increaseUsageCount(""));
    // The third argument names a column and ends up in the statement's text, where it cannot be
    // bound. This value would set the title as well, so it has to be turned down before a
    // statement is built.
    EXPECT_FALSE(items->markItems({kA}, 1, "title=1,deleted"));
    // Here an empty list is accepted and simply changes nothing, in contrast to the calls above.
    EXPECT_TRUE(items->excludeItemsFromAudit({}, 1));
    EXPECT_EQ(one("select meta_updated_at,trashed,deleted,title from item"), "1|0|0|Title " + kA);
    EXPECT_EQ(one("select max(updated_at),max(excluded) from itemfield"), "1|0");
}

TEST_F(ItemState, WearableFieldsFollowTheList)
{
    auto item = makeLogin(kA, "T", "u", "p");
    ASSERT_TRUE(items->addItem(*item));
    // The list names the fields to be marked; field 2 is not in it and stays at 0. The wearable
    // read then returns two fields out of three.
    ASSERT_TRUE(items->updateWearable(kA, 1, {1, 3}));
    EXPECT_EQ(all("select item_field_uid||':'||wearable from itemfield order by item_field_uid"), "1:1,2:0,3:1");
    EXPECT_EQ(items->getItemForWearable(kA)->fields.size(), 2u);
    ASSERT_TRUE(items->updateWearable(kA, 0, {1, 3}));
    EXPECT_EQ(all("select item_field_uid||':'||wearable from itemfield order by item_field_uid"), "1:0,2:0,3:0");
    EXPECT_EQ(one("select wearable from item"), "0");
}

TEST_F(ItemState, BreachResultsAndTheirReset)
{
    auto item = makeLogin(kA, "T", "u", "pw");
    addField(*item, 4500, "password", "reserved", 4);
    // Each added field differs from an ordinary password in one respect: 4500 is a reserved
    // number, 5 has its type written with a capital letter, and 6 is excluded. The reset at the
    // end must pass over all three.
    addField(*item, 5, "Password", "mixed case type", 5);
    addField(*item, 6, "password", "excluded", 6);
    item->fields.back()->excluded = 1;
    ASSERT_TRUE(items->addItem(*item));
    // A time of 9 is neither the current time nor the 0 of a reset, so both outcomes can be told
    // from an untouched field.
    ASSERT_TRUE(exec("update itemfield set pwned_check_time=9"));
    const std::string strength = one("select strength from itemfield where item_field_uid=3");

    // A clean result renews the check time and leaves the strength alone. A hit replaces the
    // strength with -2, as field 5 shows next.
    ASSERT_TRUE(items->updatePwnedResultOfItemField(kA, 3, false));
    EXPECT_EQ(one("select strength,pwned_check_time>9 from itemfield where item_field_uid=3"), strength + "|1");
    ASSERT_TRUE(items->updatePwnedResultOfItemField(kA, 5, true));
    EXPECT_EQ(one("select strength from itemfield where item_field_uid=5"), "-2");

    ASSERT_TRUE(exec("update itemfield set pwned_check_time=9"));
    // Only field 3 goes back to 0. Fields 1 and 2 are no passwords, and the other three keep their
    // 9 for the reasons they were added.
    items->resetPwnedCheckTime();
    EXPECT_EQ(all("select item_field_uid||':'||pwned_check_time from itemfield order by item_field_uid"),
              "1:9,2:9,3:0,5:9,6:9,4500:9");
}

TEST_F(ItemState, IconMaintenance)
{
    const std::string iconUuid = "dddddddd-4444-4444-8444-000000000004";
    addLogins({kA, kB});
    Icon custom;
    custom.type = Icon::Custom;
    custom.uuid = iconUuid;
    ASSERT_TRUE(items->updateItemIcon(kA, custom.toJSONString()));
    Icon mention;
    // This icon contains the same uuid, but inside its favicon text and not as its custom icon. A
    // plain text search through the stored JSON would hit it as well, so it must come out
    // unchanged.
    mention.fav = iconUuid + ".example";
    ASSERT_TRUE(items->updateItemIcon(kB, mention.toJSONString()));

    EXPECT_EQ(items->removeCustomIconFromItems(iconUuid), std::vector<std::string>{kA});
    const Icon cleared = Icon::fromJSONString(one("select icon from item where uuid='" + kA + "'"));
    EXPECT_EQ(cleared.type, Icon::BuiltIn);
    EXPECT_EQ(cleared.uuid, "");
    EXPECT_EQ(Icon::fromJSONString(one("select icon from item where uuid='" + kB + "'")), mention);
    EXPECT_TRUE(items->removeCustomIconFromItems("").empty());

    ASSERT_TRUE(
        exec("update itemfield set value='https://www.shop.example.com:8443/x' where type='url' and item_uuid='" + kA +
             "'"));
    // Without force, only an icon that has no favicon domain gets one. Item A qualifies because
    // its icon was reset above, while B keeps its text until the forced run replaces it.
    ASSERT_TRUE(items->refreshFavDomains(items->activeItemsChangedSince(0), false));
    EXPECT_EQ(Icon::fromJSONString(one("select icon from item where uuid='" + kA + "'")).fav,
              "www.shop.example.com:8443");
    EXPECT_EQ(Icon::fromJSONString(one("select icon from item where uuid='" + kB + "'")).fav, mention.fav)
        << "an icon with a favicon domain is kept without force";
    ASSERT_TRUE(items->refreshFavDomains(items->activeItemsChangedSince(0), true));
    EXPECT_EQ(Icon::fromJSONString(one("select icon from item where uuid='" + kB + "'")).fav, "example.com");
}
