/*
 * Sets up real vaults on disk for merge tests and gives short ways to change them and read them
 * back. DataRoot points the process-wide singletons at a temporary folder and creates the primary
 * vault; TwoCopies builds on it, adds two logins and only then copies the database and meta file
 * twice, so both sides hold the same items. Both copies open with the key taken from the primary
 * vault. The free functions work on whichever vault they are given, mostly through its item
 * manager, and setPassword and one also use SQL on its connection. Because the singletons outlive
 * a test, TearDown has to undo what SetUp set.
 */
#pragma once
// Two copies of one vault for the merge tests: a primary vault made in a data root, copied into
// a local-copy folder and a cloud-copy folder and opened there, plus helpers that edit a copy.

#include "../support/TempDir.h"

#include "db/Statement.h"
#include "records/Icon.h"
#include "records/Item.h"
#include "records/ItemField.h"
#include "settings/SecureSettings.h"
#include "utils/Config.h"
#include "utils/SecureString.h"
#include "utils/Utility.h"
#include "vault/ItemManager.h"
#include "vault/OpenResult.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace MergeTest {

inline std::unique_ptr<Kelvra::SecureString> secure(const std::string& text)
{
    return Kelvra::makeSecureString(text.c_str());
}

// Appends a field that carries the item's own uuid, which is how the SQL in setPassword finds it
// again. The type also makes the label, so "password" gets the label "password label", and the one
// time fills both time arguments.
inline void addField(Kelvra::Item& item, int uid, const std::string& type, const std::string& value, int order,
                     int64_t time)
{
    auto field = std::make_unique<Kelvra::ItemField>(item.uuid, uid, type + " label", type, secure(value), 0, 0, 1,
                                                     time, time, order, 0, 0, 0);
    // Set before the move on the next line, which leaves the local pointer null.
    field->changed = true;
    item.fields.push_back(std::move(field));
}

// A login with a username (uid 1) and a password (uid 3), all times `time`.
inline std::unique_ptr<Kelvra::Item> makeLogin(const std::string& uuid, const std::string& title,
                                               const std::string& password, int64_t time = 1000)
{
    auto item = std::make_unique<Kelvra::Item>(uuid, "primary", time, time, time, title, "", secure("a note"),
                                               Kelvra::Icon(), 0, 0, 0, 1, "login", "login.default", 0, 0, 0);
    addField(*item, 1, "username", "alice", 1, time);
    // The uid 3 is fixed: passwordOf, historyOf and setPassword look the password up by this
    // number.
    addField(*item, 3, "password", password, 3, time);
    return item;
}

// The item's current password, or "<none>".
inline std::string passwordOf(Kelvra::Vault& vault, const std::string& uuid)
{
    auto item = vault.itemManager()->getItem(uuid);
    if (!item)
        return "<none>";
    // The lookup returns a reference even when there is no such field, so isValid has to be asked
    // before value is dereferenced.
    Kelvra::ItemField& field = item->getFieldByUid(3);
    return field.isValid() ? std::string(field.value->data(), field.value->size()) : "<none>";
}

// The plain history values of the item's password field, joined by ",".
inline std::string historyOf(Kelvra::Vault& vault, const std::string& uuid)
{
    auto item = vault.itemManager()->getItem(uuid);
    if (!item)
        return "<none>";
    std::string joined;
    for (const auto& entry : item->getFieldByUid(3).history)
        joined += (joined.empty() ? "" : ",") + std::string(entry->value->data(), entry->value->size());
    return joined;
}

// Sets the password of a stored item at `time` (the field's and the item's field time).
inline void setPassword(Kelvra::Vault& vault, const std::string& uuid, const std::string& password, int64_t time)
{
    auto item = vault.itemManager()->getItem(uuid);
    // A fatal assertion leaves only this helper, not the test that called it; the calling test
    // goes on with its next statement.
    ASSERT_TRUE(item);
    item->updateFieldValue(*secure(password), 3, time);
    item->fieldUpdatedAt = time;
    ASSERT_TRUE(vault.itemManager()->updateItem(*item));
    // Runs after updateItem, so the given time replaces whatever times that call stored for the
    // field. The uid in the condition leaves the username's times alone, which lets a test decide
    // exactly which side's password is newer.
    ASSERT_TRUE(Kelvra::db::exec(vault.connection(), "update itemfield set updated_at=" + std::to_string(time) +
                                                         ",value_updated_at=" + std::to_string(time) +
                                                         " where item_uuid='" + uuid + "' and item_field_uid=3"));
}

// Returns the first row of a query as one string, with columns joined by "|" and SQL NULL spelled
// out: 'a', NULL, 'b' reads "a|NULL|b". A statement that cannot be prepared, a failed step and an
// empty result all give "<no row>".
inline std::string one(Kelvra::Vault& vault, const std::string& sql)
{
    Kelvra::db::Statement s(vault.connection(), sql);
    if (!s || s.step() != Kelvra::db::Statement::Step::Row)
        return "<no row>";
    std::string joined;
    for (int i = 0; i < s.columnCount(); ++i)
        joined += (i ? "|" : "") + (s.isNull(i) ? std::string("NULL") : s.text(i));
    return joined;
}

// A data root with a primary vault (password "pw") and the secure settings open.
class DataRoot : public ::testing::Test {
protected:
    void SetUp() override
    {
        Kelvra::Utility::setDeletionRoot(root.path());
        Kelvra::Config::getInstance().setRootPath(root.path());
        Kelvra::VaultManager& vaults = Kelvra::VaultManager::instance();
        // Drops vaults that an earlier test may have left in the singleton before this test's root
        // is loaded.
        vaults.reset();
        vaults.loadPrimaryVault(root.path());
        primary = vaults.createPrimaryVault("Main", *secure("pw"), "", nullptr, 1000);
        ASSERT_TRUE(primary);
        ASSERT_TRUE(vaults.openOrCreateSecureSettings());
    }
    void TearDown() override
    {
        // The settings and vaults are closed while the root path is still set and the folder still
        // exists; gtest destroys the fixture's members only after TearDown.
        Kelvra::SecureSettings::instance().close();
        Kelvra::VaultManager::instance().reset();
        Kelvra::Config::getInstance().setRootPath("");
        Kelvra::Utility::setDeletionRoot("");
    }

    TestSupport::TempDir root;
    Kelvra::VaultManager::VaultPtr primary;
};

// Local and cloud copies of the primary vault, opened; both start equal.
class TwoCopies : public DataRoot {
protected:
    void SetUp() override
    {
        DataRoot::SetUp();
        // Both items must be stored before openCopies, since the copies are taken from the
        // database as it is at that moment.
        ASSERT_TRUE(primary->addItem(makeLogin(kShared, "Shared", "p0")));
        ASSERT_TRUE(primary->addItem(makeLogin(kOther, "Other", "o0")));
        openCopies();
    }
    void TearDown() override
    {
        // The copies are let go before the base class resets the vault manager and the paths.
        first.reset();
        second.reset();
        DataRoot::TearDown();
    }
    void openCopies()
    {
        key = primary->getVaultInfoKey("primary");
        ASSERT_TRUE(key);
        // The base names must match the second constructor argument below: "vault" goes with
        // vault.kelvradb and vault.json, "cloud" with cloud.kelvradb and cloud.json.
        ASSERT_TRUE(primary->copyDatabaseTo(localDir.path() + "vault.kelvradb"));
        ASSERT_TRUE(primary->copyDatabaseTo(cloudDir.path() + "cloud.kelvradb"));
        ASSERT_TRUE(Kelvra::Utility::copyFile(primary->getMetaFilePath(), localDir.path() + "vault.json", false));
        ASSERT_TRUE(Kelvra::Utility::copyFile(primary->getMetaFilePath(), cloudDir.path() + "cloud.json", false));
        first = std::make_shared<Kelvra::Vault>(localDir.path(), "vault", "primary");
        // The cloud side opens under kSyncUuid, so the two open copies do not share a vault uuid.
        second = std::make_shared<Kelvra::Vault>(cloudDir.path(), "cloud", Kelvra::Vault::kSyncUuid);
        ASSERT_EQ(first->open(*key), Kelvra::OpenResult::Ready);
        ASSERT_EQ(second->open(*key), Kelvra::OpenResult::Ready);
    }

    static constexpr const char* kShared = "11111111-1111-4111-8111-111111111111";
    static constexpr const char* kOther = "22222222-2222-4222-8222-222222222222";
    // Not stored by the fixture, so it is free for an item that a test adds to one side only.
    static constexpr const char* kNew = "33333333-3333-4333-8333-333333333333";
    TestSupport::TempDir localDir, cloudDir;
    std::unique_ptr<Kelvra::SecureMemory::ByteArray> key;
    std::shared_ptr<Kelvra::Vault> first, second;
};

} // namespace MergeTest
