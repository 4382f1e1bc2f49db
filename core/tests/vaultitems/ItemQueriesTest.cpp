// The item queries the dispatcher answers itself.
#include "VaultItemsFixture.h"

using namespace Kelvra;
using namespace VaultItemsTest;

namespace {

// Adds helpers that write to a vault directly, so a test can set row states and field values
// without going through the commands under test.
class ItemQueries : public VaultItems {
protected:
    // The assignments are spliced into the UPDATE as raw SQL, so "trashed=1" with n = 2 changes
    // the row of uuidN(2). An UPDATE that matches no row still succeeds, so the item has to be
    // added first or the call quietly does nothing.
    static void setRow(const std::string& vaultUuid, const std::string& assignments, int n)
    {
        auto v = vault(vaultUuid);
        auto lock = v->lock();
        ASSERT_TRUE(db::exec(v->connection(), "UPDATE item SET " + assignments + " WHERE uuid='" + uuidN(n) + "'"));
    }

    // Stores an identity item whose single field is of type "email". Repeated calls with the same
    // address but a new n raise that address's use count in the vault, which the most-used-field
    // test relies on.
    static void addIdentity(const std::string& vaultUuid, int n, const std::string& email)
    {
        auto item =
            std::make_unique<Item>(uuidN(n), vaultUuid, 1, 1, 1, "Id " + std::to_string(n), "", makeSecureString(""),
                                   Icon(), 0, 0, 0, 0, "identity", "identity.default", 0, 0, 0);
        auto field = std::make_unique<ItemField>(item->uuid, 150, "E-mail", "email", makeSecureString(email.c_str()), 0,
                                                 0, 1, 1, 1, 1, 0, 0, 0);
        field->changed = true;
        item->fields.push_back(std::move(field));
        auto v = vault(vaultUuid);
        auto lock = v->lock();
        ASSERT_TRUE(v->addItem(std::move(item)));
    }

    // The complete refusal reply. Tests compare it with ==, so an additional or missing key fails
    // as surely as a wrong message does.
    static json error(const std::string& message)
    {
        return {{"error", message}, {"error_code", -1}, {"success", false}};
    }
};

TEST_F(ItemQueries, VaultByUuidQueriesAndTheirRefusals)
{
    addItem("primary", 1, "Pw-1!");
    addItem("primary", 2, "Pw-2!");
    addItem("primary", 3, "Pw-3!");
    // Item 1 stays plain, 2 is trashed and 3 archived. The uuid list below expects 1 and 3 in that
    // order, so trashing hides an item from it while archiving does not.
    setRow("primary", "trashed=1", 2);
    setRow("primary", "archived=1", 3);
    EXPECT_EQ(run("get_all_item_uuids", {{"vault_uuid", "primary"}}),
              json({{"success", true}, {"uuids", {uuidN(1), uuidN(3)}}}));
    // SetUp() has emptied this vault. No items means a successful reply with timestamp 0, not an
    // error.
    EXPECT_EQ(run("get_last_item_change", {{"vault_uuid", kSecond}}), json({{"success", true}, {"timestamp", 0}}));
    EXPECT_GT(run("get_last_item_change", {{"vault_uuid", "primary"}})["timestamp"].get<int64_t>(), 0);
    // 1000 is the time makeItem() gives its fields. No item here has a "totp" field, so that type
    // answers 0, as an empty vault does.
    EXPECT_EQ(run("get_last_itemfield_change", {{"vault_uuid", "primary"}, {"type", "username"}})["timestamp"], 1000);
    EXPECT_EQ(run("get_last_itemfield_change", {{"vault_uuid", "primary"}, {"type", "totp"}})["timestamp"], 0);

    // Any state, deleted included.
    setRow("primary", "deleted=1", 1);
    // The action is spelled "uiud" in the command itself, so the string has to stay this way to
    // reach its handler.
    const json meta = run("get_item_meta_with_uiud", {{"vault_uuid", "primary"}, {"uuid", uuidN(1)}});
    ASSERT_TRUE(meta.value("success", false)) << meta.dump();
    EXPECT_EQ(meta["item"]["uuid"], uuidN(1));
    EXPECT_EQ(meta["item"]["title"], "Item 1");

    // Entry i here belongs to entry i of the messages below, so both lists must keep the same
    // length and order. uuidN(9) is never added and "nosuch" names no vault; the others send a
    // wrong type or leave the key out.
    const std::vector<std::pair<std::string, json>> refusals = {
        {"get_item_meta_with_uiud", {{"vault_uuid", "primary"}, {"uuid", uuidN(9)}}},
        {"get_item_meta_with_uiud", {{"vault_uuid", "nosuch"}, {"uuid", uuidN(1)}}},
        {"get_all_item_uuids", {{"vault_uuid", 7}}},
        {"get_last_item_change", json::object()},
        {"get_changed_items_for_ios_autofill", {{"vault_uuid", "nosuch"}}},
        {"get_most_used_field", {{"field_type", 3}}},
        {"get_item_meta_list", {{"uuids", "x"}}},
        {"check_if_vp_as_item", json::object()},
    };
    // A mistyped key and an absent one get the same text: entry 2 sends the number 7 and entry 3
    // sends no vault_uuid, yet both expect the "is not a string" message.
    const std::vector<std::string> messages = {
        "item not found for the given uuid.",       "vault not found for the given uuid.",
        "vault_uuid not found or is not a string.", "vault_uuid not found or is not a string.",
        "vault not found or is not opened.",        "Field type not found or is not a string.",
        "uuids is not an array in data.",           "vault_uuid not found or is not a string."};
    for (size_t i = 0; i < refusals.size(); ++i)
        EXPECT_EQ(run(refusals[i].first, refusals[i].second), error(messages[i])) << refusals[i].first;
    // A uuid of another type is the JSON reader's error.
    EXPECT_EQ(run("get_item_meta_with_uiud", {{"vault_uuid", "primary"}, {"uuid", 5}})["error_code"], -990);
}

TEST_F(ItemQueries, ItemMetaListGroupsByVaultAndSkipsUnknownVaults)
{
    addItem("primary", 1, "Pw-1!");
    addItem("primary", 2, "Pw-2!");
    addItem(kFirst, 3, "Pw-3!");
    setRow("primary", "trashed=1", 2);
    // An empty request list is valid and gives an empty array, not a missing key.
    EXPECT_EQ(run("get_item_meta_list", {{"uuids", json::array()}}),
              json({{"items", json::array()}, {"success", true}}));
    // Of five requests three are answered. The fourth pairs item 3 with a vault that does not hold
    // it and the fifth names an unknown vault; both drop out without failing the reply. Item 2 is
    // trashed and is still listed.
    const json reply = run("get_item_meta_list", {{"uuids",
                                                   {{{"uuid", uuidN(1)}, {"vault_uuid", "primary"}},
                                                    {{"uuid", uuidN(2)}, {"vault_uuid", "primary"}},
                                                    {{"uuid", uuidN(3)}, {"vault_uuid", kFirst}},
                                                    {{"uuid", uuidN(3)}, {"vault_uuid", "primary"}},
                                                    {{"uuid", uuidN(4)}, {"vault_uuid", "nosuch"}}}}});
    ASSERT_TRUE(reply.value("success", false)) << reply.dump();
    // A multiset ignores the order in which vaults are answered but still fails if an item is
    // listed twice.
    std::multiset<std::string> found;
    for (const auto& item : reply["items"])
        found.insert(item["vault_uuid"].get<std::string>() + "/" + item["uuid"].get<std::string>());
    EXPECT_EQ(found, (std::multiset<std::string>{"primary/" + uuidN(1), "primary/" + uuidN(2),
                                                 std::string(kFirst) + "/" + uuidN(3)}));
    // An element without "uuid" fails the whole command, unlike an element whose uuid or vault is
    // merely unknown.
    EXPECT_EQ(run("get_item_meta_list", {{"uuids", {{{"vault_uuid", "primary"}}}}})["error_code"], -990);
}

TEST_F(ItemQueries, CredentialsItemCountsOnlyWhenNeitherTrashedNorDeleted)
{
    {
        auto v = vault("primary");
        auto lock = v->lock();
        // The item lives in the primary vault but bears the uuid of the vault it stands for, which
        // is how the query finds it. The number 0 is only a start value for makeItem(), since
        // setUuid() replaces the uuid.
        auto item = makeItem("primary", 0, "Vault-pw");
        item->setUuid(kFirst);
        ASSERT_TRUE(v->addItem(std::move(item)));
    }
    const json ask = {{"vault_uuid", kFirst}};
    EXPECT_EQ(run("check_if_vp_as_item", ask), json({{"isExists", true}, {"success", true}}));
    EXPECT_EQ(run("check_if_vp_as_item", {{"vault_uuid", kSecond}})["isExists"], false);
    {
        auto v = vault("primary");
        auto lock = v->lock();
        // setRow() builds its uuid from a number and cannot address this item, so the statement is
        // written out.
        ASSERT_TRUE(db::exec(v->connection(), std::string("UPDATE item SET trashed=1 WHERE uuid='") + kFirst + "'"));
    }
    EXPECT_EQ(run("check_if_vp_as_item", ask)["isExists"], false);
}

TEST_F(ItemQueries, ChangedItemsForAutofillListDeletedItemsWithoutFields)
{
    addItem(kFirst, 1, "Pw-1!");
    addItem(kFirst, 2, "Pw-2!");
    setRow(kFirst, "deleted=1", 2);
    // With timestamp 0 both items count as changed, the deleted one included.
    const json reply = run("get_changed_items_for_ios_autofill", {{"vault_uuid", kFirst}, {"timestamp", 0}});
    ASSERT_TRUE(reply.value("success", false)) << reply.dump();
    ASSERT_EQ(reply["items"].size(), 2u);
    for (const auto& item : reply["items"]) {
        EXPECT_EQ(item["vault_uuid"], kFirst);
        // The order of the reply is not fixed, so each row is recognised by its uuid. A deleted
        // row carries its flag and no "fields" key at all.
        if (item["uuid"] == uuidN(2)) {
            EXPECT_EQ(item["deleted"], 1);
            EXPECT_FALSE(item.contains("fields"));
            continue;
        }
        // The password, field 3 of makeItem(), shows up only as this flag; the username, field 2,
        // is listed with its value.
        EXPECT_EQ(item["isPasswordExists"], true);
        // The password itself is never listed.
        EXPECT_EQ(item["fields"],
                  json({{{"item_field_uid", 2}, {"orde", 1}, {"type", "username"}, {"value", "alice"}}}));
    }
    // The value exceeds the signed 32-bit maximum of 2147483647, so it needs int64_t. It lies
    // after every change made here, and the list comes back empty.
    const int64_t later = 4102444800; // 2100-01-01
    EXPECT_TRUE(
        run("get_changed_items_for_ios_autofill", {{"vault_uuid", kFirst}, {"timestamp", later}})["items"].empty());
}

TEST_F(ItemQueries, MostUsedFieldValuesAndClearingRecentUseOverSelectedVaults)
{
    for (int n = 1; n <= 3; ++n)
        addIdentity("primary", n, "a@example.org");
    addIdentity("primary", 4, "once@example.org");
    addIdentity(kFirst, 5, "a@example.org");
    addIdentity(kFirst, 6, "a@example.org");
    const json reply = run("get_most_used_field", {{"field_type", "email"}}, "all");
    // Counts are kept per vault: the address used three times in one and twice in the other gives
    // two entries, 3 and 2, not one of 5. The address used once is absent.
    EXPECT_EQ(reply,
              json({{"email", {{{"count", 3}, {"value", "a@example.org"}}, {{"count", 2}, {"value", "a@example.org"}}}},
                    {"success", true}}));
    // No stored address begins with "b"; the key is still present, holding an empty array.
    EXPECT_EQ(run("get_most_used_field", {{"field_type", "email"}, {"prefix", "b"}})["email"], json::array());

    // Gives one item in each vault some recorded use, so that the empty recent lists below are the
    // effect of the command.
    setRow("primary", "usage_count=5,last_used=9", 1);
    setRow(kFirst, "usage_count=2,last_used=9", 5);
    // Takes out what was recorded so far, leaving only events of the clearing command for the
    // count below.
    recorder().take();
    EXPECT_EQ(run("clear_recent_all", json::object(), "all"), json({{"success", true}}));
    for (const auto& uuid : {std::string("primary"), std::string(kFirst)}) {
        auto v = vault(uuid);
        auto lock = v->lock();
        EXPECT_TRUE(v->itemManager()->getRecentItems().empty()) << uuid;
    }
    std::vector<std::string> reloaded;
    for (const auto& e : recorder().take())
        if (e.name == "reload" && e.type == "master" && e.data.empty())
            reloaded.push_back(e.vault);
    // One "reload" per selected vault, each with its own uuid.
    const std::multiset<std::string> seen(reloaded.begin(), reloaded.end());
    for (const std::string uuid : {"primary", kFirst, kSecond})
        EXPECT_EQ(seen.count(uuid), 1u) << uuid;
    // Together with the counts of one above, this rules out a reload for any further vault. The
    // third vault had no recent items and is expected to reload all the same.
    EXPECT_EQ(seen.size(), VaultManager::instance().getOpenVaults().size());
}

} // namespace
