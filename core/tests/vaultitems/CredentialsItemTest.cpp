// The credentials item that the primary vault keeps for a secondary vault.
#include "VaultItemsFixture.h"

#include "cmd/VaultProcessor.h"
#include "records/Attachment.h"
#include "records/AttachmentManager.h"

#include <fstream>

using namespace Kelvra;
using namespace VaultItemsTest;

namespace {

// The tests save the credentials of the vault kFirst through VaultProcessor and then read back
// what the primary vault holds for it: an item whose uuid is the secondary vault's own uuid, with
// the password in a field and the key file as an attachment. The save helper writes, while stored
// and attachments each take the primary vault's lock and look the result up afresh, so a check
// never relies on an object from before the save. Within a test the saves build on each other, so
// their order matters. The last test reaches the same result through the master create command.
class CredentialsItem : public VaultItems {
protected:
    // The vault name is fixed to "Work", which is where the expected title "Kelvra Vault-Work"
    // comes from. A null key means the vault has no key file, and updateOnly asks for a refresh of
    // an item that exists already.
    static bool save(const std::string& password, const SecureMemory::ByteArray* key, const std::string& path,
                     bool updateOnly = false)
    {
        return VaultProcessor::instance().saveKeyFileAsItem(SecureString(password.c_str()), key, "Work", kFirst, path,
                                                            updateOnly);
    }

    // All 32 bytes are alike, so the expected text is one hex pair repeated: key(0xab) corresponds
    // to keyText("ab").
    static std::unique_ptr<SecureMemory::ByteArray> key(uint8_t fill)
    {
        auto bytes = std::make_unique<SecureMemory::ByteArray>(32, false);
        std::fill(bytes->data, bytes->data + 32, fill);
        return bytes;
    }

    // Returns null when the primary vault has no such item. The caller owns the result, so it can
    // be read after the lock is gone.
    static std::unique_ptr<Item> stored()
    {
        auto v = vault("primary");
        auto lock = v->lock();
        return v->itemManager()->getItem(kFirst);
    }

    // name -> content of the credentials item's attachments.
    static std::map<std::string, std::string> attachments()
    {
        auto v = vault("primary");
        auto lock = v->lock();
        std::map<std::string, std::string> result;
        for (const auto& a : v->attachmentManager()->getAttachmentsOfItem(kFirst)) {
            EXPECT_EQ(a->mime, "text/plain");
            auto data = v->attachmentManager()->getAttachmentData(a->uuid);
            // Missing data becomes an empty text, so the comparison in the test fails instead of a
            // null pointer being read.
            result[a->name] = data ? std::string(reinterpret_cast<char*>(data->data), data->length) : "";
        }
        return result;
    }

    // Gives the whole expected content of the attachment: 32 pairs make 64 hex digits between the
    // key tags.
    static std::string keyText(const char* hexPair)
    {
        std::string hex;
        for (int i = 0; i < 32; ++i)
            hex += hexPair;
        return "<key>" + hex + "</key>";
    }

    // Besides returning the text, this checks that the first password field is marked as the
    // vault's password, so each caller tests that flag too.
    static std::string passwordOf(Item& item)
    {
        const ItemField& field = item.getFirstFieldOfType("password");
        EXPECT_TRUE(field.vaultPassword);
        return std::string(field.value->data(), field.value->size());
    }
};

TEST_F(CredentialsItem, CreatedFromThePasswordTemplateWithTheKeyFileAttached)
{
    auto k = key(0xab);
    ASSERT_TRUE(save("Master-1", k.get(), "/home/u/keys/work.key"));
    auto item = stored();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->title, "Kelvra Vault-Work");
    EXPECT_EQ(item->templateType, "password.default");
    for (const auto& field : item->fields)
        EXPECT_TRUE(field->label.empty()) << field->type;
    EXPECT_EQ(passwordOf(*item), "Master-1");
    // The attachment is named after the last part of the path, so "/home/u/keys/work.key" gives
    // "work.key".
    EXPECT_EQ(attachments(), (std::map<std::string, std::string>{{"work.key", keyText("ab")}}));
    EXPECT_EQ(run("check_if_vp_as_item", {{"vault_uuid", kFirst}})["isExists"], true);

    // A path without "/" keeps the name of the attachment the item has.
    auto k2 = key(0x01);
    ASSERT_TRUE(save("Master-2", k2.get(), "plain-name"));
    EXPECT_EQ(attachments(), (std::map<std::string, std::string>{{"work.key", keyText("01")}}));
    item = stored();
    EXPECT_EQ(passwordOf(*item), "Master-2");
    EXPECT_EQ(item->title, "Kelvra Vault-Work");

    // Without a key file the item keeps no attachment.
    ASSERT_TRUE(save("Master-3", nullptr, ""));
    EXPECT_TRUE(attachments().empty());
    // The save before this one left no attachment whose name could be kept, and the path is empty,
    // so the name is made from the vault's name.
    ASSERT_TRUE(save("Master-3", k.get(), ""));
    EXPECT_EQ(attachments(), (std::map<std::string, std::string>{{"Vault-Work KeyFile", keyText("ab")}}));
}

TEST_F(CredentialsItem, TrashedOrDeletedItemsComeBackAndRefreshOnlyCreatesNothing)
{
    // With no item to refresh, the call still reports success; only the lookup shows that nothing
    // was made.
    EXPECT_TRUE(save("Master-1", nullptr, "", true));
    EXPECT_FALSE(stored());

    ASSERT_TRUE(save("Master-1", nullptr, ""));
    {
        auto v = vault("primary");
        auto lock = v->lock();
        ASSERT_TRUE(
            db::exec(v->connection(), std::string("UPDATE item SET trashed=1,archived=1 WHERE uuid='") + kFirst + "'"));
    }
    // A trashed item still counts as existing, so even a refresh restores it and writes the new
    // password.
    ASSERT_TRUE(save("Master-2", nullptr, "", true));
    auto item = stored();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->trashed, 0);
    EXPECT_EQ(passwordOf(*item), "Master-2");
    {
        auto v = vault("primary");
        auto lock = v->lock();
        ASSERT_TRUE(v->itemManager()->deleteItems({kFirst}));
        // The command runs while this block still holds the primary vault's lock, so it has to
        // work for a caller that already has it.
        EXPECT_EQ(run("check_if_vp_as_item", {{"vault_uuid", kFirst}})["isExists"], false);
    }
    ASSERT_TRUE(save("Master-3", nullptr, ""));
    item = stored();
    ASSERT_TRUE(item);
    EXPECT_EQ(passwordOf(*item), "Master-3");
    EXPECT_EQ(run("check_if_vp_as_item", {{"vault_uuid", kFirst}})["isExists"], true);
}

// The new key file goes in before the old one goes out: a refresh whose
// write fails keeps the attachment the item had and says so.
TEST_F(CredentialsItem, FailedKeyFileWriteKeepsTheEarlierAttachment)
{
    auto k = key(0xab);
    ASSERT_TRUE(save("Master-1", k.get(), "/k/work.key"));
    {
        auto v = vault("primary");
        auto lock = v->lock();
        // The trigger aborts inserts only; deletes still go through. Removing the old attachment
        // first would therefore lose it here.
        ASSERT_TRUE(db::exec(v->connection(), "CREATE TRIGGER refuse_attachments BEFORE INSERT ON attachment "
                                              "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    }
    auto k2 = key(0x02);
    EXPECT_FALSE(save("Master-2", k2.get(), "/k/work.key"));
    {
        auto v = vault("primary");
        auto lock = v->lock();
        // The trigger belongs to the database schema and would refuse later attachment writes
        // until it is dropped.
        ASSERT_TRUE(db::exec(v->connection(), "DROP TRIGGER refuse_attachments;"));
    }
    // Both saves used the same file name, so it is the content, "ab" and not "02", that shows
    // which attachment stayed.
    EXPECT_EQ(attachments(), (std::map<std::string, std::string>{{"work.key", keyText("ab")}}));
}

TEST_F(CredentialsItem, CreatingASecondaryVaultWithSaveAsItemKeepsItsCredentials)
{
    const std::string path = core().root + "third.key";
    // The temporary stream is closed at the end of this statement, so the key file is complete
    // before the command reads it.
    std::ofstream(path) << keyText("CD");
    const std::string uuid = "3f2504e0-4f89-41d3-9a0c-0305e82c3301";
    const json reply = json::parse(CommandProcessor::instance().processWithSecret(
        json{{"type", "master"},
             {"action", "create"},
             {"vault_uuid", uuid},
             {"data", {{"vault_name", "Third"}, {"keyfile", path}, {"save_mp_as_item", true}}}}
            .dump(),
        SecureString("Third-pw")));
    ASSERT_TRUE(reply.value("success", false)) << reply.dump();
    auto v = vault("primary");
    auto lock = v->lock();
    auto item = v->itemManager()->getItem(uuid);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->title, "Kelvra Vault-Third");
    EXPECT_EQ(passwordOf(*item), "Third-pw");
    const auto files = v->attachmentManager()->getAttachmentsOfItem(uuid);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0]->name, "third.key");
    EXPECT_EQ(files[0]->mime, "text/plain");
    auto data = v->attachmentManager()->getAttachmentData(files[0]->uuid);
    ASSERT_TRUE(data);
    // The file holds "CD" and the attachment "cd": the text is written anew from the key's bytes,
    // not copied from the file.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data->data), data->length), keyText("cd"));
}

} // namespace
