// Share links, QR links and card files made from vault items, read by an
// independent reader (data/share/share_peer.py) and imported again.
#include "ShareSupport.h"

#include "records/AttachmentManager.h"
#include "records/IconManager.h"
#include "records/Item.h"
#include "records/TemplateCatalog.h"
#include "share/ShareConfig.h"
#include "share/ShareGenerate.h"
#include "share/ShareHelper.h"
#include "utils/Config.h"
#include "utils/Url.h"
#include "vault/ItemManager.h"

#include <gtest/gtest.h>

#include <regex>

#include <sys/stat.h>

using namespace Kelvra;
using namespace ShareTest;

namespace {

// The size comes from the string, so binary text such as "\x01\x02" works, but a literal would be
// cut at its first zero byte.
std::unique_ptr<SecureMemory::ByteArray> bytesOf(const std::string& text)
{
    return SecureMemory::copyBytes(text.data(), static_cast<std::int32_t>(text.size()), false);
}

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

// Sets up a primary vault with two items, so that each share request can be checked for leaking
// what was not asked for: item 1 has two fields, a custom icon and one attachment, and item 2 has
// an attachment of its own.
class ShareGenerate : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const char* base = std::getenv("KELVRA_TEST_DATA");
        TemplateCatalog::instance().load(std::string(base ? base : "data") + "/../../../resources/templates_en.json");
    }
    void SetUp() override
    {
        // The trailing slash matters because the tests build the expected paths by plain
        // concatenation.
        temp = vaults.root() + "temp/";
        ASSERT_TRUE(Config::getInstance().init({{"root_path", vaults.root()},
                                                {"asset_path", vaults.root() + "assets/"},
                                                {"temp_path", temp},
                                                {"template_path", vaults.root() + "none.json"},
                                                {"logintemplate_path", vaults.root() + "none.json"},
                                                {"legacyicon_path", vaults.root() + "none.json"},
                                                {"net_config", nlohmann::json::object()},
                                                {"update_and_analytics_config", nlohmann::json::object()}}));
        auto& vault = vaults.primary;
        // Held until the end of SetUp, so the vault is free again when a test body starts.
        auto guard = vault->lock();
        // The ":" and "/" in the title show what becomes of characters that don't belong in a file
        // name: the card ends up as "Mail ab.kelvracard", while the title inside stays unchanged.
        auto mail = VaultsFixture::item(uuidN(1), vault->getUUID(), "Mail: a/b");
        // entry() never selects this field, so the username must not turn up in a link or in the
        // plain text.
        mail->fields.push_back(
            std::make_unique<ItemField>(uuidN(1), 10, "", "username", secure("alice"), 0, 0, 1, 100, 100, 1, 0, 0, 0));
        mail->fields.push_back(std::make_unique<ItemField>(uuidN(1), 11, "Secret", "password", secure("pw+/1"), 0, 1, 1,
                                                           100, 100, 2, 0, 0, 0));
        mail->icon = Icon(Icon::Custom, icon);
        ASSERT_TRUE(vault->addItem(std::move(mail)));
        ASSERT_TRUE(vault->addItem(VaultsFixture::item(uuidN(2), vault->getUUID(), "Other")));
        AttachmentManager& attachments = *vault->attachmentManager();
        // The name tries to climb out of its folder. The plain copy must still land inside the
        // temporary one.
        ASSERT_TRUE(attachments.addAttachment(
            Attachment(uuidN(0xa1), uuidN(1), "../key.txt", 5, "text/plain", 7, 7, 0, 0, -1), bytesOf("hello").get()));
        // Belongs to item 2, and the first test asks for it through item 1.
        ASSERT_TRUE(attachments.addAttachment(
            Attachment(uuidN(0xb1), uuidN(2), "theirs.txt", 6, "text/plain", 7, 7, 0, 0, -1), bytesOf("theirs").get()));
        ASSERT_TRUE(vault->iconManager()->addOrUpdateIcon(icon, bytesOf("\x01\x02").get(), 0, 1));
    }
    // Selects field 11, which only item 1 has, and 999, which neither item has.
    nlohmann::json entry(int n, const std::string& vaultUuid = "primary")
    {
        return {{"uuid", uuidN(n)}, {"vault_uuid", vaultUuid}, {"fields", {11, 999}}};
    }

    VaultsFixture vaults;
    std::string temp;
    const std::string icon = uuidN(0x1c0);
};

} // namespace

TEST_F(ShareGenerate, LinksCardsAndPlainCopiesOpenIndependently)
{
    nlohmann::json mail = entry(1);
    mail["note"] = true;
    // A number where one would expect true: it still turns on the plain text and the plain copies.
    mail["plain"] = 2.5;
    mail["importable"] = false; // present: the item goes into the card all the same
    // One attachment of the item itself, one of item 2 and one that does not exist. Only the first
    // may come out, and the other two must not make the call fail.
    mail["attachments"] = {uuidN(0xa1), uuidN(0xb1), uuidN(0xff)};
    const nlohmann::json result = ShareHelper::instance().generateShareCard({{"items", {mail}}}, *secure("s3cret"));

    ASSERT_TRUE(result.is_object()) << result;
    EXPECT_EQ(result.at("title"), "Mail: a/b");
    ASSERT_EQ(result.at("links").size(), 1u);
    const std::string link = result.at("links")[0];
    // "+" is missing from the allowed data characters while "%" is there, so an unescaped plus
    // would break the match.
    EXPECT_TRUE(
        std::regex_match(link, std::regex("kelvracard://share\\?data=[A-Za-z0-9%/=]+&tag=[0-9a-f]{8}-[0-9a-f]{4}-"
                                          "[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")))
        << link;
    // If the peer fails, its "<failed>" marker is no JSON and parse throws, so the failure can't
    // go unnoticed.
    const nlohmann::json payload = nlohmann::json::parse(runPeer("open-link", "s3cret", link));
    std::vector<std::string> keys;
    for (const auto& kv : payload.items())
        keys.push_back(kv.key());
    // The JSON object iterates in sorted key order, hence the alphabetical list. Comparing the
    // whole list also catches additions: attachments and the icon image travel in the card only,
    // not in the link.
    EXPECT_EQ(keys, (std::vector<std::string>{"auto_submit", "category", "favorite", "fields", "icon", "note",
                                              "subtitle", "template_type", "title", "updated_at", "uuid"}));
    ASSERT_EQ(payload.at("fields").size(), 1u) << "uid 999 names no field";
    EXPECT_EQ(payload.at("fields")[0].at("uid"), 11);
    EXPECT_EQ(payload.at("fields")[0].at("value"), "pw+/1");
    EXPECT_EQ(payload.at("note"), "a note");

    // The title, then one "label : value" line for each selected field, then the note, each ended
    // by a line break.
    EXPECT_EQ(result.at("plain-text"), "Mail: a/b\nSecret : pw+/1\na note\n");
    // Only the item's own, readable attachments are copied, owner-only, inside the temporary folder.
    ASSERT_EQ(result.at("plain-attachments").size(), 1u);
    const std::string copy = result.at("plain-attachments")[0];
    EXPECT_EQ(copy, temp + "__key.txt");
    EXPECT_EQ(fileText(copy), "hello");
    struct stat info {};
    ASSERT_EQ(stat(copy.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for anyone else.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const std::string card = result.at("importable");
    EXPECT_EQ(card, temp + "Mail ab.kelvracard");
    const nlohmann::json content = nlohmann::json::parse(runPeer("open-card", "s3cret", card));
    ASSERT_EQ(content.size(), 1u);
    ASSERT_EQ(content[0].at("attachments").size(), 1u);
    EXPECT_EQ(content[0].at("attachments")[0].at("uuid"), uuidN(0xa1));
    // Attachment data is Base64 of "hello", whereas the icon below is written as hex. The import
    // has to decode the two differently.
    EXPECT_EQ(content[0].at("attachments")[0].at("data"), "aGVsbG8=");
    EXPECT_EQ(content[0].at("custom-icon"), (nlohmann::json{{"data", "0102"}, {"uuid", icon}}));

    // The card imports into another vault with its attachment and icon.
    const nlohmann::json pick = nlohmann::json::array({{{"uuid", uuidN(1)}}});
    ASSERT_TRUE(ShareHelper::instance().importShareFromFile(card, pick, vaults.secondary, *secure("s3cret")));
    // Taken only after the import has returned. The tests here call the share helper without
    // holding the vault lock.
    auto guard = vaults.secondary->lock();
    auto copied = vaults.secondary->itemManager()->getItem(uuidN(1));
    ASSERT_TRUE(copied);
    EXPECT_EQ(std::string(copied->getFieldByUid(11).value->c_str()), "pw+/1");
    EXPECT_EQ(vaults.secondary->attachmentManager()->getAttachmentsOfItem(uuidN(1)).size(), 1u);
    EXPECT_TRUE(vaults.secondary->iconManager()->getIconData(icon));
}

TEST_F(ShareGenerate, QrLinksFallbackPassphraseAndTags)
{
    const nlohmann::json options = {{"items", {entry(1), entry(2)}}};
    const nlohmann::json qr = ShareHelper::instance().generateQRShareCard(options, *secure(""));
    ASSERT_TRUE(qr.is_object());
    // A QR result has nothing but its links: no title, plain text or attachments, unlike
    // generateShareCard.
    ASSERT_EQ(qr.size(), 1u);
    ASSERT_EQ(qr.at("links").size(), 2u);
    const std::string first = qr.at("links")[0];
    EXPECT_EQ(first.rfind("kelvracard://qrcode?data=", 0), 0u);
    const nlohmann::json payload =
        nlohmann::json::parse(runPeer("open-link", ShareConfig::fallbackPassphrase(), first));
    EXPECT_EQ(payload.at("uuid"), uuidN(1));
    // The note is shared only on request, and entry() does not ask for it.
    EXPECT_FALSE(payload.contains("note"));
    // Item 2 has neither field 11 nor 999. The key is then left out altogether instead of holding
    // an empty list.
    EXPECT_FALSE(nlohmann::json::parse(runPeer("open-link", ShareConfig::fallbackPassphrase(), qr.at("links")[1]))
                     .contains("fields"));
    EXPECT_NE(Url(first).queryValue("tag"), Url(qr.at("links")[1].get<std::string>()).queryValue("tag"));

    // Without "plain" or "importable": links only, no card, no copies.
    const nlohmann::json share = ShareHelper::instance().generateShareCard(options, *secure(""));
    EXPECT_EQ(share.at("links").size(), 2u);
    // Two items but only one title: it is that of item 2, the last in the list.
    EXPECT_EQ(share.at("title"), "Other");
    EXPECT_EQ(share.at("plain-text"), "");
    EXPECT_TRUE(share.at("plain-attachments").empty());
    EXPECT_FALSE(share.contains("importable"));
    // No items at all still gives the complete object with empty members, not the empty string
    // that stands for an unusable vault.
    EXPECT_EQ(ShareHelper::instance().generateShareCard(nlohmann::json::object(), *secure("k")),
              (nlohmann::json{{"links", nlohmann::json::array()},
                              {"plain-attachments", nlohmann::json::array()},
                              {"plain-text", ""},
                              {"title", ""}}));
}

TEST_F(ShareGenerate, MissingOrLockedVaultsAndMalformedEntries)
{
    {
        // The block gives the lock back before the share helper is called below.
        auto guard = vaults.secondary->lock();
        vaults.secondary->close();
    }
    for (const std::string& vaultUuid : {uuidN(0x5ec), uuidN(0xdead)}) {
        // The first entry is valid on its own. One entry whose vault can't be used makes the whole
        // result an empty JSON string, not a shorter list of links.
        const nlohmann::json options = {{"items", {entry(1), entry(1, vaultUuid)}}};
        EXPECT_EQ(ShareHelper::instance().generateShareCard(options, *secure("k")), nlohmann::json("")) << vaultUuid;
        EXPECT_EQ(ShareHelper::instance().generateQRShareCard(options, *secure("k")), nlohmann::json("")) << vaultUuid;
    }
    nlohmann::json noFields = entry(1);
    noFields.erase("fields");
    nlohmann::json badAttachments = entry(1);
    badAttachments["attachments"] = {1, 2};
    // A request of the wrong shape throws, while an unusable vault gives "". Callers need to be
    // ready for both.
    for (const auto& bad :
         {noFields, badAttachments, nlohmann::json{{"uuid", 5}, {"vault_uuid", "primary"}, {"fields", {}}}})
        EXPECT_THROW(ShareHelper::instance().generateShareCard({{"items", {bad}}}, *secure("k")),
                     nlohmann::json::exception)
            << bad;
}
