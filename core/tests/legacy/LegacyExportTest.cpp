// A vault written out as a former-generation database and read back.
#include "LegacyFixture.h"

#include "../share/ShareSupport.h"

#include "legacy/Vault2Keychain.h"
#include "legacy/Zezezado5.h"
#include "records/Item.h"
#include "vault/ItemManager.h"
#include "vault/PasswordGenerator.h"

#include <gtest/gtest.h>

using namespace Kelvra;
using namespace ShareTest;

TEST(LegacyExport, VaultItemsFavouritesAndHistoryReadBack)
{
    VaultsFixture vaults;
    ASSERT_TRUE(vaults.secondary);
    auto& vault = vaults.secondary;
    {
        auto guard = vault->lock();
        auto login = VaultsFixture::item(uuidN(1), vault->getUUID(), "Mail");
        login->favorite = 1;
        login->icon.file = "no/such/icon";
        login->fields.push_back(std::make_unique<ItemField>(uuidN(1), 11, "Password", "password",
                                                            makeSecureString("s3cret"), 0, 1, 1, 100, 300, 1, 0, 0,
                                                            0));
        ASSERT_TRUE(vault->addItem(std::move(login)));
        ASSERT_TRUE(vault->addItem(VaultsFixture::item(uuidN(2), vault->getUUID(), "Binned")));
        ASSERT_TRUE(vault->itemManager()->markItemsTrashed({uuidN(2)}, 1));
        ASSERT_TRUE(vault->addItem(VaultsFixture::item(uuidN(3), vault->getUUID(), "Kept")));
        ASSERT_TRUE(vault->itemManager()->markItemsArchived({uuidN(3)}, 1));
        PasswordHistoryRecord record;
        record.uuid = uuidN(9);
        record.password = makeSecureString("generated");
        record.createdAt = 77;
        ASSERT_TRUE(vault->passwordGenerator()->addPasswordHistory(record));
    }
    LegacyTest::TempDir dir;
    const std::string path = dir.file("export.tarnova");
    ASSERT_TRUE(Vault2Keychain::exportAsZezezado5(vault, path));
    EXPECT_FALSE(Vault2Keychain::exportAsZezezado5(nullptr, path));

    auto reader = Zezezado5::open(path, *secure("pw2"));
    ASSERT_TRUE(reader);
    auto uuids = reader->getCardUuids();
    std::sort(uuids.begin(), uuids.end());
    EXPECT_EQ(uuids, (std::vector<std::string>{uuidN(1), uuidN(3)}));
    auto card = reader->getCard(uuidN(1));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->title, "Mail");
    EXPECT_EQ(card->iconId, 21);
    ASSERT_EQ(card->fields.size(), 1u);
    EXPECT_EQ(std::string(card->fields[0]->value->c_str()), "s3cret");
    EXPECT_EQ(card->fields[0]->updateTime, 300);
    EXPECT_EQ(reader->getFavoriteUuids(), std::vector<std::string>{uuidN(1)});
    auto history = reader->getPasswordHistory();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(std::string(history[0]->password->c_str()), "generated");
}
