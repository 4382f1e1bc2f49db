/*
 * Sets up a real vault on disk for the item tests and gives them short ways to fill it. A test
 * builds an item with makeItem, puts fields on it with addField and hands it to add, which stores
 * it in the fixture's vault. Fields have to be on the item before add, because add takes ownership
 * of it. Tests then work through the vault, through the items pointer or with plain SQL through
 * exec.
 */
#pragma once

#include "../support/NumberedUuid.h"
#include "../support/TempDir.h"

#include "db/Statement.h"
#include "records/Item.h"
#include "settings/SecureSettings.h"
#include "utils/Clock.h"
#include "utils/SecureString.h"
#include "vault/ItemManager.h"
#include "vault/Vault.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include <stdlib.h>

namespace ItemsTest {

using TestSupport::uuidN;

using TempDir = TestSupport::TempDir;

// The times 100, 200 and 300 and the note are the same for each item, so tests that depend on
// times have to set them afterwards.
inline std::unique_ptr<Kelvra::Item> makeItem(int n, const std::string& title, const std::string& category,
                                              const std::string& templateType, int favorite = 0, int wearable = 0)
{
    return std::make_unique<Kelvra::Item>(uuidN(n), "primary", 100, 200, 300, title, "",
                                          Kelvra::makeSecureString("a note"), Kelvra::Icon(), favorite, 0, 0, 1,
                                          category, templateType, wearable, 0, 0);
}

inline void addField(Kelvra::Item& item, int uid, const std::string& type, const std::string& value,
                     int64_t valueUpdatedAt = 0)
{
    // Zero stands for "now", so a field cannot be given the time 0 itself; old values use a small
    // number such as 1000.
    const int64_t when = valueUpdatedAt ? valueUpdatedAt : Kelvra::currentTimeSeconds();
    // The position follows from the fields already present and is independent of uid: a password
    // with uid 3 added to an empty item gets position 1.
    auto field = std::make_unique<Kelvra::ItemField>(item.uuid, uid, type + " label", type,
                                                     Kelvra::makeSecureString(value.c_str()), 0, 0, 1, when, when,
                                                     static_cast<int32_t>(item.fields.size() + 1), 0, 0, 0);
    // Must be set before the move below, which leaves field empty.
    field->changed = true;
    item.fields.push_back(std::move(field));
}

// A new ready primary vault in a temporary folder, with the secure settings open beside it.
class ItemsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Kelvra::SecureSettings::instance().open(dir.path() + "kelvrasettings.db",
                                                            *Kelvra::makeSecureString(std::string(64, 'a').c_str())));
        vault = std::make_shared<Kelvra::Vault>(dir.path(), "vault", "primary");
        ASSERT_TRUE(vault->create("Main", "vault/v2", *Kelvra::makeSecureString("pw"), "", nullptr, 2, "aes-256-cbc",
                                  "pbkdf2"));
        items = vault->itemManager();
        ASSERT_TRUE(items);
    }
    // Lets go of the vault before the settings close. A test that kept its own shared pointer
    // would hold the vault open past this point.
    void TearDown() override
    {
        vault.reset();
        Kelvra::SecureSettings::instance().close();
    }
    void exec(const std::string& sql) { ASSERT_TRUE(Kelvra::db::exec(vault->connection(), sql)) << sql; }
    void add(std::unique_ptr<Kelvra::Item> item)
    {
        // Comes after the fields were added and before the move, since the item is no longer
        // reachable here afterwards.
        item->makeSubtitle();
        ASSERT_TRUE(vault->addItem(std::move(item)));
    }

    // Declared before the vault and therefore destroyed after it, so the folder object outlives
    // the vault that was created in its path.
    TempDir dir;
    std::shared_ptr<Kelvra::Vault> vault;
    Kelvra::ItemManager* items = nullptr;
};

} // namespace ItemsTest
