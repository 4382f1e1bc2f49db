// Previews of share links, QR links, older links and card files: which
// passphrases are tried and whether the items are already in a vault.
#include "ShareSupport.h"

#include "share/ShareConfig.h"
#include "share/ShareHelper.h"
#include "share/ShareLink.h"
#include "vault/ItemManager.h"
#include "vault/VaultSettings.h"

#include <gtest/gtest.h>

using namespace Kelvra;
using namespace ShareTest;

namespace {

// gtest makes a new fixture object for each test, so vaults, items and saved passphrases never
// carry over. An ASSERT that fails in SetUp also keeps the test body from running.
class SharePreview : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(vaults.primary && vaults.secondary);
        {
            // This guard ends with the inner block, before the secondary vault is locked, so the
            // two locks are never held together.
            auto guard = vaults.primary->lock();
            ASSERT_TRUE(vaults.primary->addItem(VaultsFixture::item(uuidN(1), "primary", "Mail")));
            ASSERT_TRUE(vaults.primary->addItem(VaultsFixture::item(uuidN(2), "primary", "Gone")));
            // Deleting keeps the row, marked as deleted: the older-link test still finds it and
            // expects its vault to be named.
            ASSERT_TRUE(vaults.primary->itemManager()->deleteItems({uuidN(2)}));
        }
        auto guard = vaults.secondary->lock();
        ASSERT_TRUE(vaults.secondary->addItem(VaultsFixture::item(uuidN(3), uuidN(0x5ec), "Bin")));
        ASSERT_TRUE(vaults.secondary->itemManager()->markItemsTrashed({uuidN(3)}, 1));
    }
    static std::string payload(int n, const std::string& title)
    {
        return nlohmann::json({{"uuid", uuidN(n)}, {"title", title}}).dump();
    }
    // The temporary SecureString lives until the end of the full expression, so it outlasts the
    // call that reads it.
    nlohmann::json preview(const std::string& link, const std::string& passphrase)
    {
        return ShareHelper::instance().getShareFromLink(link, *secure(passphrase));
    }

    // Built before SetUp runs and destroyed after the test, so both vaults are open for the whole
    // test body.
    VaultsFixture vaults;
};

} // namespace

TEST_F(SharePreview, LinksTellWhereTheirItemIs)
{
    const std::string link = ShareLink::make(ShareLink::kShareAddress, payload(1, "Mail"), *secure("k"));
    EXPECT_EQ(
        preview(link, "k"),
        nlohmann::json(
            {{"uuid", uuidN(1)}, {"title", "Mail"}, {"success", true}, {"exists", true}, {"vault_uuid", "primary"}}));
    // Pasted with line breaks and blanks inside its data.
    std::string broken = link;
    // The later offset goes first, so both count from the original link. In the other order the
    // tab would shift the text, and the line break would land at original offset 29 instead of 30.
    broken.insert(30, "\r\n  ");
    broken.insert(10, "\t");
    // The default is the opposite of the expected value, here and in the similar checks below, so
    // a reply that lacks the key fails the test.
    EXPECT_EQ(preview(broken, "k").value("exists", false), true);
    // A QR link previews alike; a trashed item of a secondary vault exists there.
    const std::string qr = ShareLink::make(ShareLink::kQrAddress, payload(3, "Bin"), *secure("k"));
    EXPECT_EQ(preview(qr, "k").value("vault_uuid", ""), uuidN(0x5ec));
    // Only a deleted row: not there.
    const nlohmann::json gone = preview(ShareLink::make(ShareLink::kShareAddress, payload(2, "Gone"), *secure("")), "");
    EXPECT_EQ(gone.value("exists", true), false);
    EXPECT_FALSE(gone.contains("vault_uuid"));
}

TEST_F(SharePreview, PassphrasesTriedAndRefusals)
{
    {
        auto guard = vaults.primary->lock();
        // Saved in the primary vault, so a link made with "saved one" opens even though the caller
        // passes "typed wrong".
        ASSERT_TRUE(vaults.primary->vaultSettings()->addSharedPassword("friend", *secure("saved one")));
    }
    const std::string saved = ShareLink::make(ShareLink::kShareAddress, payload(1, "Mail"), *secure("saved one"));
    EXPECT_EQ(preview(saved, "typed wrong").value("success", false), true);
    const std::string other = ShareLink::make(ShareLink::kShareAddress, payload(1, "Mail"), *secure("unknown"));
    // When no passphrase fits, the reply is a bare failure without an error code. That sets it
    // apart from the malformed input further down.
    EXPECT_EQ(preview(other, "typed wrong"), nlohmann::json({{"success", false}}));
    {
        auto guard = vaults.primary->lock();
        // With the primary vault closed its saved passphrases are out of reach, so the link that
        // opened above now fails like one with an unknown passphrase.
        vaults.primary->close();
    }
    EXPECT_EQ(preview(saved, "typed wrong"), nlohmann::json({{"success", false}}));

    const nlohmann::json bad = {{"error_code", -989}, {"success", false}};
    EXPECT_EQ(preview("kelvracard://share?data=AAAA&tag=0123456789abcde", ""), bad);
    // The passphrase is right here, but the decrypted text is not JSON. The expected reply is the
    // same as for the malformed link above.
    const std::string notJson = ShareLink::make(ShareLink::kShareAddress, "not json", *secure("k"));
    EXPECT_EQ(preview(notJson, "k"), bad);
}

TEST_F(SharePreview, OlderLinksFindDeletedRowsToo)
{
    const std::string key = ShareConfig::oldLinkKeyText();
    // Older links come from the peer script and are keyed by a configured text, which is why the
    // previews below pass an empty passphrase. Their card calls the title "name", and the preview
    // must return it as "title".
    auto oldLink = [&](int n, const std::string& title) {
        const std::string card =
            nlohmann::json(
                {{"uuid", uuidN(n)}, {"iconid", 1}, {"name", title}, {"note", ""}, {"templatetype", "login.default"}})
                .dump();
        return runPeer("make-old-link", key, "-", card);
    };
    // Unlike the newer link to the same item, which gets no vault_uuid, an older link names the
    // vault of the deleted row while still reporting that the item does not exist.
    EXPECT_EQ(
        preview(oldLink(2, "Gone"), ""),
        nlohmann::json(
            {{"uuid", uuidN(2)}, {"title", "Gone"}, {"success", true}, {"exists", false}, {"vault_uuid", "primary"}}));
    EXPECT_EQ(preview(oldLink(9, "New"), "").value("exists", true), false);
    EXPECT_EQ(preview(runPeer("make-old-link", "another key text", "-", "{}"), ""),
              nlohmann::json({{"success", false}}));
    // Exactly 32 bytes: IV and salt, no card.
    EXPECT_EQ(preview("kelvra://share?data=" + std::string(43, 'A') + "=", ""), nlohmann::json({{"success", false}}));
}

TEST_F(SharePreview, CardFilesListTheirItemsAndAttachments)
{
    // The three attachments differ on purpose: 40 has data, 41 has no data key, and 42 has an
    // empty data string and no name.
    const nlohmann::json content = nlohmann::json::array(
        {{{"uuid", uuidN(1)},
          {"title", "Mail"},
          {"attachments",
           {{{"uuid", uuidN(40)}, {"name", "a.txt"}, {"data", "YWJj"}}, {{"uuid", uuidN(41)}, {"name", "b.txt"}}}}},
         {{"uuid", uuidN(8)}, {"title", "Fresh"}, {"attachments", {{{"uuid", uuidN(42)}, {"data", ""}}}}}});
    const std::string path = vaults.root() + "share.kelvracard";
    // A successful run prints nothing, since the card goes to `path`; a failed run would return
    // "<failed>" and stop the test here.
    ASSERT_EQ(runPeer("make-card", "pw", path, content.dump()), "");
    const nlohmann::json answer = ShareHelper::instance().getShareFromFile(path, *secure("pw"));
    ASSERT_EQ(answer.value("success", false), true) << answer;
    const nlohmann::json& items = answer.at("items");
    // Must stop the test on a wrong size, because indexing a const JSON array past its end is
    // undefined.
    ASSERT_EQ(items.size(), 2u);
    // Whole-value comparison also proves that the data itself is left out of the answer.
    // Attachment 41, which came without data, gets no "exists" at all, rather than false.
    EXPECT_EQ(items[0].at("attachments"),
              nlohmann::json::parse(R"([{"uuid":")" + uuidN(40) + R"(","name":"a.txt","exists":false},)" +
                                    R"({"uuid":")" + uuidN(41) + R"(","name":"b.txt"}])"));
    EXPECT_EQ(items[1].value("exists", true), false);
    EXPECT_EQ(items[1].at("attachments")[0].value("exists", true), false);
    // The default "x" tells a missing name from an empty one: the answer must contain the key with
    // an empty string.
    EXPECT_EQ(items[1].at("attachments")[0].value("name", "x"), "");

    // A wrong passphrase for a file gives error code 0, whereas for a link the code is absent.
    EXPECT_EQ(ShareHelper::instance().getShareFromFile(path, *secure("wrong")),
              nlohmann::json({{"error_code", 0}, {"success", false}}));
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read.
    std::ofstream(vaults.root() + "bad.kelvracard") << "no json";
    EXPECT_EQ(ShareHelper::instance().getShareFromFile(vaults.root() + "bad.kelvracard", *secure("")),
              nlohmann::json({{"error_code", -979}, {"success", false}}));
}
