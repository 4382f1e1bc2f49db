// Adding and saving items: replies, events, tags and the form data.
#include "ItemSaveFixture.h"

namespace ItemSave {
namespace {

// The tests send commands and then compare four things: the reply, the events in their order, the
// syncs asked for and what the vault holds.
class ItemUpdate : public ItemSaveTest {};

TEST_F(ItemUpdate, AddThenSavesPublishWhatChangedInOrder)
{
    ASSERT_EQ(item("add", {{"item", loginRecord(kItem, "Mail")}, {"tags", tags(R"([["Work","Projects"]])")}}),
              json({{"success", true}}));
    const auto added = events().take();
    // Must stop the test on a wrong count, since the entries are read by index below.
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0].name, "item_added");
    EXPECT_EQ(added[0].data.value("title", ""), "Mail");
    EXPECT_EQ(added[1].name + "/" + added[1].type, "reload/folder");
    EXPECT_EQ(tagPathsOf(kItem), std::vector<std::string>{"Work/Projects"});
    EXPECT_EQ(syncs(), std::vector<std::string>{"primary"});

    // Each save sends the item's complete tag list.
    struct Case {
        // One save and everything it should cause. The expected tags are the full state after the
        // save, while events and syncs are what this save added.
        const char* what;
        json data;
        std::vector<std::string> events;
        std::vector<std::string> tags;
        std::vector<std::string> syncs;
    };
    // The cases build on each other and must keep their order: each save is compared with what the
    // previous one left. A repeated record publishes nothing. A change of tags alone gives the two
    // folder events without itemchanged. A new title sent without tags gives all three, the folder
    // events first. Form data alone is stored without any event or sync.
    const std::vector<Case> cases = {
        {"same record, same tags",
         {{"item", loginRecord(kItem, "Mail")}, {"tags", tags(R"([["Work","Projects"]])")}},
         {},
         {"Work/Projects"},
         {}},
        {"tags only",
         {{"item", loginRecord(kItem, "Mail")}, {"tags", tags(R"([["Work","Projects"],["Home"]])")}},
         {"reload/folder", "item_folder_changed/folder"},
         {"Home", "Work/Projects"},
         {"primary"}},
        {"title changed, no tags: the item leaves its tags",
         {{"item", loginRecord(kItem, "Mail 2")}},
         {"reload/folder", "item_folder_changed/folder", "itemchanged/item"},
         {},
         {"primary"}},
        {"form data only", {{"item", loginRecord(kItem, "Mail 2")}, {"form_data", {{"login", "#user"}}}}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(item("update", c.data), json({{"success", true}})) << c.what;
        EXPECT_EQ(eventNames(), c.events) << c.what;
        EXPECT_EQ(tagPathsOf(kItem), c.tags) << c.what;
        EXPECT_EQ(syncs(), c.syncs) << c.what;
    }
    // stored() takes the vault's lock itself, so it is called before the test takes its own.
    EXPECT_EQ(stored(kItem)->title, "Mail 2");
    auto v = vault();
    auto lock = v->lock();
    EXPECT_EQ(v->itemManager()->getItemFormData(kItem), "{\"login\":\"#user\"}");
}

TEST_F(ItemUpdate, NativeListByTagAndCategoryFollowsSaves)
{
    ASSERT_EQ(item("add", {{"item", loginRecord(kItem, "Mail")}, {"tags", tags(R"([["Work","Projects"]])")}}),
              json({{"success", true}}));
    json note = {{"uuid", kOther},
                 {"vault_uuid", "primary"},
                 {"template", "note.default"},
                 {"category", "note"},
                 {"title", "Memo"}};
    ASSERT_EQ(item("add", {{"item", note}}), json({{"success", true}}));
    std::string tag;
    {
        // The item is linked to one folder although its path has two levels. The path read for it
        // is Work/Projects, so that link is to Projects, and its uuid is the one to filter by.
        auto v = vault();
        auto lock = v->lock();
        const auto tags = v->folderManager()->getFolderUuidsOfItem(kItem);
        ASSERT_EQ(tags.size(), 1u);
        tag = tags.front();
    }
    // Sends the request as JSON text, as a caller of the native list would, and returns the titles
    // in row order. An error is reported here, so an empty result cannot hide a failed call.
    auto titles = [](const json& data) {
        const auto result =
            Kelvra::CommandProcessor::instance().processNativeList("list_native", data.dump(), "primary");
        EXPECT_FALSE(result.error) << result.errorMessage;
        std::vector<std::string> out;
        for (const auto& row : result.rows)
            out.push_back(row.title);
        return out;
    };
    // Used before and after the save, so the change in the result comes from the save and not from
    // a different request.
    const json byTag = {{"filter", "folder"}, {"uuid", tag}, {"vault_uuid", "primary"}};
    EXPECT_EQ(titles(byTag), std::vector<std::string>{"Mail"});
    EXPECT_EQ(titles({{"filter", "category"}, {"uuid", "note"}}), std::vector<std::string>{"Memo"});

    // The save names no tags: the item leaves its tag, and the new title shows.
    ASSERT_EQ(item("update", {{"item", loginRecord(kItem, "Mail 2")}}), json({{"success", true}}));
    EXPECT_TRUE(titles(byTag).empty());
    EXPECT_EQ(titles({{"filter", "category"}, {"uuid", "login"}}), std::vector<std::string>{"Mail 2"});
}

// Both malformed lists begin with the usable tag Home. If tags were written while they are being
// read, Home would be left behind, and the check for Work alone would fail.
TEST_F(ItemUpdate, MalformedTagsAreRefusedBeforeAnythingIsWritten)
{
    ASSERT_EQ(item("add", {{"item", loginRecord(kItem, "Mail")}, {"tags", tags(R"([["Work"]])")}}),
              json({{"success", true}}));
    events().take();
    for (const json& malformed : {tags(R"([["Home"],7])"), tags(R"([["Home",3]])")}) {
        for (const char* action : {"update", "update_fields_only"}) {
            // Changes the title and the password along with the tags, so a save that was carried
            // out in part would show in one of the checks below.
            json record = loginRecord(kItem, "Mail 2", "Changed-9!");
            const auto reply = item(action, {{"item", record}, {"tags", malformed}});
            EXPECT_EQ(reply.value("error_code", 0), -990) << action << " " << malformed.dump();
            EXPECT_EQ(tagPathsOf(kItem), std::vector<std::string>{"Work"}) << action;
            const auto kept = stored(kItem);
            EXPECT_EQ(kept->title, "Mail");
            EXPECT_STREQ(kept->getFieldByUid(11).value->c_str(), "S3cret!x");
        }
    }
    // The same holds for a new item: with a bad tag list it is not stored at all, and neither this
    // add nor the refused saves publish an event.
    const auto added = item("add", {{"item", loginRecord(kOther, "Other")}, {"tags", tags(R"([["Home"],7])")}});
    EXPECT_EQ(added.value("error_code", 0), -990);
    EXPECT_FALSE(stored(kOther));
    EXPECT_TRUE(events().take().empty());
}

TEST_F(ItemUpdate, RefusalsAnswerTheirTextsAndChangeNothing)
{
    ASSERT_EQ(item("add", {{"item", loginRecord(kItem, "Mail")}}), json({{"success", true}}));
    // This item is stored in the secondary vault although its record names primary. The case with
    // "all" uses it to show that such a save looks in the primary vault alone.
    const std::string inSecond = "33333333-3333-4333-8333-333333333333";
    ASSERT_EQ(item("add", {{"item", loginRecord(inSecond, "Second")}}, kSecond), json({{"success", true}}));
    // Drops the events and syncs of the two adds, so the empty lists checked at the end speak for
    // the refused commands only.
    events().take();
    syncs();
    json noTitle = loginRecord(kOther, "x");
    noTitle.erase("title");
    // Apart from this type the record equals the stored one. A save that first compared the
    // records and stopped at "nothing changed" would miss the bad field.
    json badField = loginRecord(kItem, "Mail");
    badField["fields"][0]["type"] = "bogus#";
    struct Case {
        const char* action;
        json data;
        std::string vault;
        std::string error;
    };
    // An update of an unknown item gets the general text, while a missing or non-text uuid gets
    // its own. A missing title is named by add.
    const std::vector<Case> cases = {
        {"update", {{"item", {{"title", "x"}}}}, "primary", "ITEM UUID NOT FOUND IN DATA."},
        {"update", {{"item", loginRecord(kOther, "x")}}, "primary", "Unknown error or data malformed."},
        // Nothing else in the record differs: the refused field must still fail the save.
        {"update", {{"item", badField}}, "primary", "Error while updating the item: invalid field type"},
        {"update", {{"item", loginRecord(kItem, "x")}}, "nosuch", "Vault is not opened. Open or Create vault first."},
        // "all" means the primary vault, which does not hold this item.
        {"update", {{"item", loginRecord(inSecond, "x")}}, "all", "Unknown error or data malformed."},
        {"add",
         {{"item", noTitle}},
         "primary",
         "Error while adding the item:Title or UUId or Template type or category json is null"},
        {"check_update", {{"item", {{"uuid", 5}}}}, "primary", "ITEM UUID NOT FOUND IN DATA."},
        {"update_fields_only", {{"item", {{"title", "x"}}}}, "primary", "ITEM UUID NOT FOUND IN DATA."},
        {"update_fields_only", {{"item", loginRecord(kOther, "x")}}, "primary", "Unknown error or data malformed."},
    };
    // The refusals are full replies with code -1. The loop after it gets -990 instead, the code of
    // JSON errors, which is also what malformed tags give.
    for (const auto& c : cases)
        EXPECT_EQ(item(c.action, c.data, c.vault), json({{"error", c.error}, {"error_code", -1}, {"success", false}}))
            << c.action << " " << c.data.dump();
    // A record that is not an object is the JSON reader's error.
    for (const char* action : {"add", "check_update", "update_fields_only"})
        EXPECT_EQ(item(action, {{"item", "x"}}).value("error_code", 0), -990) << action;
    EXPECT_EQ(stored(kItem)->title, "Mail");
    EXPECT_FALSE(stored(kOther));
    EXPECT_TRUE(events().take().empty());
    EXPECT_TRUE(syncs().empty());
}

// The subtitle of a note is the first line of its text: "first line\nmore" gives "first line".
// This record has no fields, so the save has to renew the subtitle without a field change to
// prompt it.
TEST_F(ItemUpdate, SaveWithoutFieldsRenewsTheSubtitle)
{
    const json note = {{"uuid", kOther},     {"vault_uuid", "primary"}, {"template", "note.default"},
                       {"category", "note"}, {"title", "Memo"},         {"note", protect("first line\nmore")}};
    ASSERT_EQ(item("add", {{"item", note}}), json({{"success", true}}));
    json changed = note;
    changed["note"] = protect("another start\nmore");
    ASSERT_EQ(item("update", {{"item", changed}}), json({{"success", true}}));
    EXPECT_EQ(stored(kOther)->subtitle, "another start");
}

TEST_F(ItemUpdate, AddStoresTheItemInTheVaultThatHoldsIt)
{
    // The record names another vault: the item, its form data and its
    // identical-password entries belong to the vault it is stored in.
    json first = loginRecord(kItem, "A");
    json second = loginRecord(kOther, "B");
    first["vault_uuid"] = second["vault_uuid"] = "elsewhere";
    // Form data can be part of the record itself, as here, or stand beside it in the request, as
    // in the update tests.
    first["form_data"] = {{"f", 1}};
    ASSERT_EQ(item("add", {{"item", first}}), json({{"success", true}}));
    ASSERT_EQ(item("add", {{"item", second}}), json({{"success", true}}));
    // The events too must name the vault the item was stored in and not the "elsewhere" of the
    // record.
    for (const auto& e : events().take())
        EXPECT_EQ(e.vault, "primary");
    // Both records use the default password of loginRecord, so they form a pair. Two rows show
    // that their entries were made under primary; entries under "elsewhere" would not be found
    // here.
    const auto duplicates = Kelvra::CommandProcessor::instance().processNativeList(
        "list_native", json{{"filter", "duplicate"}}.dump(), "primary");
    ASSERT_FALSE(duplicates.error) << duplicates.errorMessage;
    EXPECT_EQ(duplicates.rows.size(), 2u);
    auto v = vault();
    auto lock = v->lock();
    EXPECT_EQ(v->itemManager()->getItemFormData(kItem), "{\"f\":1}");
}

// Covers the two commands beside a full save: check_update compares without writing, and
// update_fields_only writes values but leaves the title alone.
TEST_F(ItemUpdate, CheckUpdateAndFieldValueUpdates)
{
    ASSERT_EQ(item("add", {{"item", loginRecord(kItem, "Mail")}, {"tags", tags(R"([["Work"]])")}}),
              json({{"success", true}}));
    events().take();
    syncs();
    // The answer depends on the stored item: the same title gives false, a new one true. An item
    // the vault does not hold also gives false and not an error.
    EXPECT_EQ(item("check_update", {{"item", loginRecord(kItem, "Mail")}}), json({{"changed", false}}));
    EXPECT_EQ(item("check_update", {{"item", loginRecord(kItem, "Mail 2")}}), json({{"changed", true}}));
    EXPECT_EQ(item("check_update", {{"item", loginRecord(kOther, "Mail 2")}}), json({{"changed", false}}));
    EXPECT_EQ(stored(kItem)->title, "Mail");

    // Only field values apply; the title stays. Without "tags" the tags stay too.
    EXPECT_EQ(item("update_fields_only", {{"item", loginRecord(kItem, "Ignored", "New-pass-1")}}),
              json({{"success", true}}));
    auto updated = stored(kItem);
    EXPECT_EQ(updated->title, "Mail");
    EXPECT_STREQ(updated->getFieldByUid(11).value->c_str(), "New-pass-1");
    EXPECT_EQ(tagPathsOf(kItem), std::vector<std::string>{"Work"});
    // Changed field values alone publish nothing. Reading the list here also empties it, so the
    // event check below sees the next command only.
    EXPECT_TRUE(events().take().empty());

    // An empty tag list differs from a missing one: it takes the item out of its tags, while the
    // save before it kept Work. The record needs no more than its uuid for this.
    EXPECT_EQ(
        item("update_fields_only", {{"item", {{"uuid", kItem}}}, {"form_data", {{"a", 1}}}, {"tags", json::array()}}),
        json({{"success", true}}));
    EXPECT_EQ(eventNames(), std::vector<std::string>{"reload/folder"});
    EXPECT_TRUE(tagPathsOf(kItem).empty());
    // Covers both field updates, since the list was last emptied before them: neither asks for a
    // sync, not even the one that changed the tags.
    EXPECT_TRUE(syncs().empty());
    auto v = vault();
    auto lock = v->lock();
    EXPECT_EQ(v->itemManager()->getItemFormData(kItem), "{\"a\":1}");
}

TEST_F(ItemUpdate, AddingTagsToManyItems)
{
    ASSERT_EQ(item("add", {{"item", loginRecord(kItem, "A")}}), json({{"success", true}}));
    ASSERT_EQ(item("add", {{"item", loginRecord(kOther, "B")}}), json({{"success", true}}));
    events().take();
    syncs();
    const json list = {{{"uuid", kItem}, {"vault_uuid", "primary"}}, {{"uuid", kOther}, {"vault_uuid", "primary"}}};
    // Each item in the list gets the complete set of tags. One reload event and one sync serve
    // both items, and no item_folder_changed is sent, unlike in a single save.
    EXPECT_EQ(item("add_tags_item_list", {{"item_meta_list", list}, {"tags", tags(R"([["Work","Team"],["Home"]])")}}),
              json({{"success", true}}));
    EXPECT_EQ(eventNames(), std::vector<std::string>{"reload/folder"});
    for (const char* uuid : {kItem, kOther})
        EXPECT_EQ(tagPathsOf(uuid), (std::vector<std::string>{"Home", "Work/Team"})) << uuid;
    EXPECT_EQ(syncs(), std::vector<std::string>{"primary"});

    // Without "tags" nothing is linked or published, yet the sync is asked for.
    EXPECT_EQ(item("add_tags_item_list", {{"item_meta_list", list}}), json({{"success", true}}));
    EXPECT_TRUE(events().take().empty());
    EXPECT_EQ(syncs(), std::vector<std::string>{"primary"});
    // The usable Home before the 7 does not help: a single bad entry makes the whole request fail
    // with the code of JSON errors.
    EXPECT_EQ(item("add_tags_item_list", {{"item_meta_list", list}, {"tags", tags(R"([["Home"],7])")}})
                  .value("error_code", 0),
              -990);
}

} // namespace
} // namespace ItemSave
