// A vault written out as a former-generation database and read back, also
// by the conversion into another vault.
#include "LegacyFixture.h"

#include "../share/ShareSupport.h"

#include "legacy/Keychain2Vault.h"
#include "legacy/Vault2Keychain.h"
#include "legacy/Zezezado5.h"
#include "records/AttachmentManager.h"
#include "records/FolderManager.h"
#include "records/Item.h"
#include "vault/ItemManager.h"
#include "vault/PasswordGenerator.h"

#include <gtest/gtest.h>

using namespace Kelvra;
using namespace ShareTest;

// Exports a vault holding a live, a trashed and an archived item plus one generated password, then
// opens the result with the former-generation reader. The export call gets no password, yet the
// file must open with "pw2".
TEST(LegacyExport, VaultItemsFavouritesAndHistoryReadBack)
{
    VaultsFixture vaults;
    ASSERT_TRUE(vaults.secondary);
    auto& vault = vaults.secondary;
    {
        // The guard lives only as long as this block, so it is gone before the export works on the
        // same vault.
        auto guard = vault->lock();
        auto login = VaultsFixture::item(uuidN(1), vault->getUUID(), "Mail");
        login->favorite = 1;
        // This icon path matches nothing, and the card read back is still expected to have an icon
        // id, 21.
        login->icon.file = "no/such/icon";
        // Of the two times passed here, 100 and 300, the second must come back as the field's
        // updateTime. They differ so that mixing them up fails the check.
        login->fields.push_back(std::make_unique<ItemField>(uuidN(1), 11, "Password", "password",
                                                            makeSecureString("s3cret"), 0, 1, 1, 100, 300, 1, 0, 0, 0));
        ASSERT_TRUE(vault->addItem(std::move(login)));
        ASSERT_TRUE(vault->addItem(VaultsFixture::item(uuidN(2), vault->getUUID(), "Binned")));
        ASSERT_TRUE(vault->itemManager()->markItemsTrashed({uuidN(2)}, 1));
        ASSERT_TRUE(vault->addItem(VaultsFixture::item(uuidN(3), vault->getUUID(), "Kept")));
        ASSERT_TRUE(vault->itemManager()->markItemsArchived({uuidN(3)}, 1));
        // The history record goes to the password generator and not to an item, so it has to be
        // exported on a path of its own.
        PasswordHistoryRecord record;
        record.uuid = uuidN(9);
        record.password = makeSecureString("generated");
        record.createdAt = 77;
        ASSERT_TRUE(vault->passwordGenerator()->addPasswordHistory(record));
    }
    LegacyTest::TempDir dir;
    const std::string path = dir.file("export.tarnova");
    ASSERT_TRUE(Vault2Keychain::exportAsZezezado5(vault, path));
    // A null vault gives false. The good export already lies at the same path, so the open that
    // follows also shows that the refused call did not damage it.
    EXPECT_FALSE(Vault2Keychain::exportAsZezezado5(nullptr, path));

    auto reader = Zezezado5::open(path, *secure("pw2"));
    ASSERT_TRUE(reader);
    auto uuids = reader->getCardUuids();
    // Sorted because the test does not rely on the order in which the reader lists cards.
    std::sort(uuids.begin(), uuids.end());
    // The trashed item 2 is left out, while the archived item 3 is exported like a live one.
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

namespace {

// Returns an owned copy of the text, taken by length so that zero bytes survive. Callers pass
// get() of the temporary, which lives until the end of the full expression, long enough for the
// call it is an argument of.
std::unique_ptr<SecureMemory::ByteArray> bytesOf(const std::string& text)
{
    return SecureMemory::copyBytes(text.data(), static_cast<std::int32_t>(text.size()), false);
}

std::string textOf(const SecureMemory::ByteArray* data)
{
    return data ? std::string(reinterpret_cast<const char*>(data->data), data->length) : "<none>";
}

} // namespace

// Follows nested folders, item links and attachments twice: from the secondary vault into the
// exported file, then from that file into the primary vault by conversion.
TEST(LegacyExport, FoldersLinksAndAttachmentsTravelBothWays)
{
    VaultsFixture vaults;
    auto& vault = vaults.secondary;
    const std::string work = "0000f001-0000-4000-8000-00000000f001";
    const std::string projects = "0000f002-0000-4000-8000-00000000f002";
    // At 2000 bytes this is far larger than the five-byte note, to cover attachments whose bytes
    // are kept in a file of their own.
    const std::string large(2000, 'z');
    {
        auto guard = vault->lock();
        ASSERT_TRUE(vault->addItem(VaultsFixture::item(uuidN(1), vault->getUUID(), "Mail")));
        ASSERT_TRUE(vault->addItem(VaultsFixture::item(uuidN(2), vault->getUUID(), "Shelved")));
        ASSERT_TRUE(vault->itemManager()->markItemsArchived({uuidN(2)}, 1));
        FolderManager& folders = *vault->folderManager();
        // An empty parent uuid puts Work at the top level. It is added before Projects, which
        // names it as parent.
        ASSERT_TRUE(folders.addFolder(Folder(work, "Work", "", "1010", 500, false)));
        ASSERT_TRUE(folders.addFolder(Folder(projects, "Projects", work, "1008", 600, false)));
        ASSERT_TRUE(folders.addItemToFolder(uuidN(1), projects, 10));
        // The archived item is the only one linked directly to Work, so an exported link would
        // show up in that folder's list.
        ASSERT_TRUE(folders.addItemToFolder(uuidN(2), work, 10));
        AttachmentManager& attachments = *vault->attachmentManager();
        ASSERT_TRUE(attachments.addAttachment(
            Attachment(uuidN(0xa1), uuidN(1), "note.txt", 5, "text/plain", 70, 60, 0, 0, Attachment::Unknown),
            bytesOf("hello").get()));
        ASSERT_TRUE(attachments.addAttachment(Attachment(uuidN(0xa2), uuidN(1), "big.bin", 2000,
                                                         "application/octet-stream", 80, 60, 0, 1, Attachment::Unknown),
                                              bytesOf(large).get()));
    }
    LegacyTest::TempDir dir;
    const std::string path = dir.file("export.tarnova");
    ASSERT_TRUE(Vault2Keychain::exportAsZezezado5(vault, path));

    {
        // The reader is confined to this block, so it is destroyed before the conversion opens the
        // same file.
        auto reader = Zezezado5::open(path, *secure("pw2"));
        ASSERT_TRUE(reader);
        auto top = reader->getChildFolders("");
        ASSERT_EQ(top.size(), 1u);
        EXPECT_EQ(top[0]->uuid, work);
        EXPECT_EQ(top[0]->icon, "1010");
        EXPECT_EQ(top[0]->updatedAt, 500);
        auto children = reader->getChildFolders(work);
        ASSERT_EQ(children.size(), 1u);
        EXPECT_EQ(children[0]->title, "Projects");
        EXPECT_EQ(reader->getFolderCardUuids(projects), std::vector<std::string>{uuidN(1)});
        EXPECT_TRUE(reader->getFolderCardUuids(work).empty()) << "archived items are not linked";
        auto rows = reader->getAttachments();
        ASSERT_EQ(rows.size(), 2u);
        // Puts attachment 0xa1, the note, in rows[0] and 0xa2, the large one, in rows[1], whatever
        // order the reader returned.
        std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a->uuid < b->uuid; });
        EXPECT_EQ(rows[0]->cardUuid, uuidN(1));
        EXPECT_EQ(rows[0]->filename, "note.txt");
        EXPECT_EQ(rows[0]->kind, "text/plain");
        // The attachment was added with the times 70 and 60; the first is the one exported.
        EXPECT_EQ(rows[0]->timestamp, 70);
        EXPECT_EQ(textOf(rows[0]->data.get()), "hello");
        EXPECT_EQ(rows[1]->order, 1);
        EXPECT_EQ(textOf(rows[1]->data.get()), large) << "bytes kept in their own file are exported too";
    }

    // From here the former-generation file is the only source: the primary vault must get its
    // folders, links and attachments under the same uuids as in the secondary one.
    ASSERT_TRUE(Keychain2Vault::convertLegacyDatabase(path, *secure("pw2"), vaults.primary));
    auto guard = vaults.primary->lock();
    EXPECT_EQ(vaults.primary->folderManager()->getFolderUuidsOfItem(uuidN(1)), std::vector<std::string>{projects});
    ASSERT_TRUE(vaults.primary->folderManager()->getFolder(projects));
    EXPECT_EQ(vaults.primary->folderManager()->getFolder(projects)->parentUuid, work);
    EXPECT_EQ(textOf(vaults.primary->attachmentManager()->getAttachmentData(uuidN(0xa2)).get()), large);
    EXPECT_EQ(vaults.primary->attachmentManager()->getAttachmentsOfItem(uuidN(1)).size(), 2u);
}
