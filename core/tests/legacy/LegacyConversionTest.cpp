// Former-generation databases into a vault: templates, the login rule,
// favourites, watch marks, categories, folders, attachments and
// generated-password history.
#include "LegacyFixture.h"

#include "../share/ShareSupport.h"

#include "legacy/Keychain2Vault.h"
#include "records/AttachmentManager.h"
#include "records/FolderManager.h"
#include "records/Item.h"
#include "records/LegacyIconMap.h"
#include "records/TemplateCatalog.h"
#include "utils/Config.h"
#include "utils/Log.h"
#include "vault/ItemManager.h"
#include "vault/PasswordGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

using namespace Kelvra;
using namespace LegacyTest;

namespace {

// The default time of 1400 lies before the 1500 that cardJson gives the card, so a test can tell
// from a time whether it came from the field or the card. Passwords alone are marked sensitive.
std::string fieldJson(int uid, const std::string& type, const std::string& label, const std::string& value,
                      int time = 1400)
{
    return nlohmann::json({{"uid", uid},
                           {"updatetime", time},
                           {"label", label},
                           {"value", value},
                           {"type", type},
                           {"sensitive", type == "password" ? 1 : 0},
                           {"isdeleted", 0}})
        .dump();
}

// The entries of fields must already be serialised JSON, as fieldJson returns them, because they
// are joined with commas as they are. The uuid and type are not escaped either, so they must not
// contain quotes or backslashes.
std::string cardJson(const std::string& uuid, const std::string& type, const std::vector<std::string>& fields)
{
    std::string list;
    for (const auto& f : fields)
        list += (list.empty() ? "" : ",") + f;
    // The icon id is fixed at 7. ConvertedLoginsTakeTheirSitesImage searches for exactly this
    // piece of text and replaces it, so a change in its spelling breaks that test.
    return R"({"uuid":")" + uuid + R"(","updatetime":1500,"iconid":7,"name":"T )" + uuid + R"(","note":"n",)" +
           R"("templatetype":")" + type + R"(","fields":[)" + list + "]}";
}

const std::string U1 = "0000c001-0000-4000-8000-00000000c001";
const std::string U2 = "0000c002-0000-4000-8000-00000000c002";
// Cards of the former generation carried upper-case uuids as well.
const std::string U3 = "0000C003-0000-4000-8000-00000000C003";
const std::string P1 = "0000d001-0000-4000-8000-00000000d001";
const std::string P2 = "0000d002-0000-4000-8000-00000000d002";

// The pointer belongs to the item and is valid only while the item lives. A uid that is not there
// gives null.
const ItemField* field(const Item& item, int uid)
{
    for (const auto& f : item.fields)
        if (f->uid == uid)
            return f.get();
    return nullptr;
}

// A missing field turns into a readable text, so a comparison fails with a message instead of
// dereferencing null.
std::string value(const ItemField* f) { return f ? std::string(f->value->c_str()) : "<no field>"; }

// Each test gets new vaults and its own temporary folder. The converted data goes into the
// secondary vault, and the helpers below read it back from there.
class LegacyConversion : public ::testing::Test {
protected:
    // The template catalog is one object for the whole process, so it is loaded once for the suite
    // and not for each test. The expected field uids below, such as 10 for the user name of a
    // login, come from these resource files.
    static void SetUpTestSuite()
    {
        // Setting this environment variable to anything, even to nothing, sends the debug log to
        // stderr while the tests run.
        if (std::getenv("LEGACY_TEST_LOG")) {
            setLogLevel(LogDebug);
            setLogCallback([](const char* line) { fprintf(stderr, "%s\n", line); });
        }
        ASSERT_TRUE(TemplateCatalog::instance().load(dataPath("../../../resources/templates_en.json")));
        ASSERT_TRUE(TemplateCatalog::instance().getTemplate("login.default"));
        ASSERT_TRUE(loadLegacyIconMap(dataPath("../../../resources/legacy.json")));
    }
    // The lock is held only for the lookup, and the caller then owns the returned item. Null means
    // that the vault has no such item.
    std::unique_ptr<Item> item(const std::string& uuid)
    {
        auto guard = vaults.secondary->lock();
        return vaults.secondary->itemManager()->getItem(uuid);
    }
    // Runs the entry point under test against the secondary vault. It does not take the vault's
    // lock itself, unlike the two helpers around it.
    bool convert(const std::string& path, const std::string& password)
    {
        return Keychain2Vault::convertLegacyDatabase(path, *ShareTest::secure(password), vaults.secondary);
    }

    // The uuids are sorted so that a test can compare the whole list without relying on the order
    // in which the folder manager returns them.
    std::vector<std::string> folderUuidsOf(const std::string& itemUuid)
    {
        auto guard = vaults.secondary->lock();
        auto uuids = vaults.secondary->folderManager()->getFolderUuidsOfItem(itemUuid);
        std::sort(uuids.begin(), uuids.end());
        return uuids;
    }

    ShareTest::VaultsFixture vaults;
    TempDir dir;
};

} // namespace

TEST_F(LegacyConversion, EncryptedFileBecomesItemsWithTheirMarksAndHistory)
{
    const std::string path = dir.file("tarnova.db");
    // U1 is a full login with marks, U2 is trashed, the third card has an id that is no uuid, and
    // U3 has an upper-case uuid and a template type the catalog does not know.
    nlohmann::json description = {
        {"kind", "encrypted"},
        {"password", "master"},
        {"version", 5},
        {"cards",
         {{{"uuid", U1},
           {"record", cardJson(U1, "login.default",
                               {fieldJson(10, "username", "User", "alice"), fieldJson(11, "password", "Pass", "pw1"),
                                fieldJson(5000, "password", "Extra", "x2")})},
           {"category", "login"},
           {"formfields", R"({"WATCHFIELDUIDS":["10"]})"},
           {"update_time", 1500}},
          {{"uuid", U2}, {"record", cardJson(U2, "login.default", {})}, {"trashed", 1}, {"update_time", 1700}},
          {{"uuid", "not-a-uuid"}, {"record", cardJson("not-a-uuid", "login.default", {})}},
          {{"uuid", U3},
           {"record",
            cardJson(U3, "nothing.known", {fieldJson(4, "text", "A", "a"), fieldJson(9, "url", "B", "https://x.org")})},
           {"category", "import"}}}},
        {"favorites", {U1}},
        {"folder_cards", {{"watch-folder-uuid", U1}}},
        {"history", {{{"password", "older"}, {"timestamp", 1}}, {{"password", "newer"}, {"timestamp", 2}}}}};
    ASSERT_TRUE(makeLegacyDb(path, description));
    // A wrong password has to fail before anything is written, so that the same vault can take the
    // second, correct attempt.
    EXPECT_FALSE(convert(path, "wrong"));
    EXPECT_FALSE(item(U1));
    ASSERT_TRUE(convert(path, "master"));

    auto login = item(U1);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->templateType, "login.default");
    EXPECT_EQ(login->favorite, 1);
    // U1 is linked to the watch folder, and its form data lists the uid "10". After conversion the
    // item as well as that one field carry the wearable mark.
    EXPECT_EQ(login->wearable, 1);
    EXPECT_EQ(value(field(*login, 10)), "alice");
    EXPECT_EQ(field(*login, 10)->wearable, 1);
    // In a version 5 file a field that fills a template slot keeps the label from the card. The
    // version 2 file in the next test loses it.
    EXPECT_EQ(field(*login, 10)->label, "User");
    EXPECT_EQ(value(field(*login, 11)), "pw1");
    // A template field no card field fills keeps an empty label and the card's time.
    ASSERT_TRUE(field(*login, 12));
    EXPECT_EQ(field(*login, 12)->label, "");
    EXPECT_EQ(field(*login, 12)->updatedAt, 1500);
    // The template has no slot for uid 5000, so the field is added to the item under its own uid
    // instead of being lost.
    EXPECT_EQ(value(field(*login, 5000)), "x2");
    // The number 7 from the card is translated to an image name through the icon map loaded in
    // SetUpTestSuite.
    EXPECT_EQ(login->icon.file, legacyIconName(7));

    // A trashed card does not become an item.
    EXPECT_FALSE(item(U2));
    auto other = item(U3);
    ASSERT_TRUE(other);
    // The category "import" is not carried over, while the unknown template type is kept as it
    // stands.
    EXPECT_EQ(other->category, "uncategorized");
    EXPECT_EQ(other->templateType, "nothing.known");
    // With no template to fill, the item has just the card's two fields and no empty slots. Their
    // order counts from one.
    ASSERT_EQ(other->fields.size(), 2u);
    EXPECT_EQ(other->fields[1]->order, 2);
    EXPECT_EQ(other->icon.fav, "x.org");

    // This guard is held to the end of the test, so the calls to item(), which take the lock
    // themselves, all come before it.
    auto guard = vaults.secondary->lock();
    auto history = vaults.secondary->passwordGenerator()->getPasswordHistory();
    ASSERT_EQ(history.size(), 2u);
    // The history comes newest first: the entry with timestamp 2 stands before the one with
    // timestamp 1, although the file lists them the other way round.
    EXPECT_EQ(std::string(history[0]->password->c_str()), "newer");
    // The latest card time is 1700, and it belongs to the trashed U2. So a card that is left out
    // still counts for the vault's modification time.
    EXPECT_EQ(vaults.secondary->meta().last_modified_time, 1700);
    EXPECT_EQ(vaults.secondary->meta().last_password_changed_time, 0);
}

TEST_F(LegacyConversion, PlainFilesFollowTheLoginRuleAndTheirVersion)
{
    // Version 4: "login.work" goes through the login rule; the later of two
    // usernames fills the template, the earlier and a uid above 4999 are appended.
    const std::string v4 = dir.file("v4.db");
    // The six leading columns are followed by the count 4 and then by four fields of six columns
    // each. Uids 1 to 3 do not match the template's own uids, so matching has to go by type.
    const std::string record = P1 + "\t1000\tlogin.work\t3\tBank\tnote\t4\t"
                                    "1\t900\tFirst\tbob\t11\t0\t"
                                    "2\t901\tSecond\trob\t11\t0\t"
                                    "3\t902\tPass\tpw\t1\t1\t"
                                    "5000\t903\tOther\tpw2\t1\t1";
    ASSERT_TRUE(makeLegacyDb(v4, {{"kind", "plain"},
                                  {"password", "m"},
                                  {"version", 4},
                                  {"cards", {{{"uuid", P1}, {"record", record}, {"update_time", 1000}}}}}));
    ASSERT_TRUE(convert(v4, "m"));
    auto login = item(P1);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->templateType, "login.default");
    // Both user names fit the one slot with uid 10. The later field wins it, and the earlier one
    // stays reachable under its old uid 1.
    EXPECT_EQ(value(field(*login, 10)), "rob");
    // The password came with uid 3 and takes over the template's uid 11.
    EXPECT_EQ(value(field(*login, 11)), "pw");
    EXPECT_EQ(value(field(*login, 1)), "bob");
    EXPECT_EQ(value(field(*login, 5000)), "pw2");

    // Version 2: separators go, labels of template-matched fields are cleared.
    const std::string v2 = dir.file("v2.db");
    // The note is empty, which shows as two tabs in a row before the field count. The first field
    // has uid 0, a valid uid that must not be mistaken for a missing one; the second is the
    // separator.
    const std::string card = P2 + "\t1000\tcards.combilock\t3\tLock\t\t2\t"
                                  "0\t900\tLocker\tgym\t0\t0\t"
                                  "7\t900\t---\t\t8\t0";
    ASSERT_TRUE(makeLegacyDb(v2, {{"kind", "plain"},
                                  {"password", "m"},
                                  {"version", 2},
                                  {"cards", {{{"uuid", P2}, {"record", card}}}},
                                  {"favorites", {P2}}}));
    ASSERT_TRUE(convert(v2, "m"));
    auto bank = item(P2);
    ASSERT_TRUE(bank);
    // The former type name is translated to the present one, from the "cards" group to "misc".
    EXPECT_EQ(bank->templateType, "misc.combilock");
    // The description lists this card as a favourite, but the item from this plain file is not
    // marked as one.
    EXPECT_EQ(bank->favorite, 0);
    EXPECT_EQ(value(field(*bank, 0)), "gym");
    EXPECT_EQ(field(*bank, 0)->label, "");
    // The separator is looked for both by type and by its uid 7, so it can hide neither under
    // another type nor under another uid.
    for (const auto& f : bank->fields)
        EXPECT_NE(f->type, "separator");
    EXPECT_FALSE(field(*bank, 7));
}

TEST_F(LegacyConversion, FoldersBecomeTagsAndAttachmentsOfItemsAreStored)
{
    const std::string f1 = "0000f001-0000-4000-8000-00000000f001";
    const std::string f2 = "0000f002-0000-4000-8000-00000000f002";
    const std::string gone = "0000f003-0000-4000-8000-00000000f003";
    const std::string small = "0000a001-0000-4000-8000-00000000a001";
    // Upper-case uuids cannot name attachment files: the stored one is lower-case.
    const std::string large = "0000A002-0000-4000-8000-00000000A002";
    const std::string orphan = "0000a003-0000-4000-8000-00000000a003";
    // Two hex digits make one byte, so 3000 times 'b' gives 1500 bytes of 0xbb. The size in the
    // metadata and the checks at the end use these numbers.
    const std::string largeHex = std::string(3000, 'b');
    // The metadata is stored as a JSON text inside the row, hence the dump.
    auto meta = [](const std::string& name, int size, int order) {
        return nlohmann::json({{"filename", name}, {"kind", "text/plain"}, {"size", size}, {"order", order}}).dump();
    };
    // Each kind of row has one entry that must not arrive: the trashed card U2, the trashed
    // folder, and an attachment that belongs to the trashed card. U1 lies in both the outer and
    // the inner folder.
    nlohmann::json description = {
        {"kind", "encrypted"},
        {"password", "master"},
        {"version", 5},
        {"cards",
         {{{"uuid", U1}, {"record", cardJson(U1, "login.default", {})}, {"update_time", 1500}},
          {{"uuid", U2}, {"record", cardJson(U2, "login.default", {})}, {"trashed", 1}}}},
        {"folders",
         {{{"uuid", f1}, {"title", "Work"}, {"icon", 1010}, {"update_time", 900}},
          {{"uuid", f2}, {"title", "Projects"}, {"parent", f1}, {"update_time", 901}},
          {{"uuid", gone}, {"title", "Binned"}, {"trashed", 1}}}},
        {"folder_cards", {{f1, U1}, {f2, U1}, {f2, U2}}},
        {"attachments",
         {{{"uuid", small}, {"card", U1}, {"meta", meta("a.txt", 5, 0)}, {"data_hex", "68656c6c6f"}, {"timestamp", 77}},
          {{"uuid", large}, {"card", U1}, {"meta", meta("b.bin", 1500, 1)}, {"data_hex", largeHex}},
          {{"uuid", orphan}, {"card", U2}, {"meta", meta("c.txt", 1, 0)}, {"data_hex", "63"}}}}};
    const std::string path = dir.file("tarnova.db");
    ASSERT_TRUE(makeLegacyDb(path, description));
    ASSERT_TRUE(convert(path, "master"));

    // The item carries both folders directly. Being in the inner one does not replace the link to
    // the outer one.
    EXPECT_EQ(folderUuidsOf(U1), (std::vector<std::string>{f1, f2}));
    auto guard = vaults.secondary->lock();
    FolderManager& folders = *vaults.secondary->folderManager();
    auto work = folders.getFolder(f1);
    auto projects = folders.getFolder(f2);
    ASSERT_TRUE(work && projects);
    EXPECT_EQ(work->title, "Work");
    // Folder icons are numbers in the former file and text in the vault.
    EXPECT_EQ(work->icon, "1010");
    EXPECT_EQ(work->updatedAt, 900);
    EXPECT_EQ(projects->parentUuid, f1);
    // A folder in the trash is not converted, just like a trashed card.
    EXPECT_FALSE(folders.getFolder(gone));

    AttachmentManager& attachments = *vaults.secondary->attachmentManager();
    auto list = attachments.getAttachmentsOfItem(U1);
    // Both attachments are listed, whatever way their bytes are stored.
    ASSERT_EQ(list.size(), 2u);
    auto first = attachments.getAttachment(small);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name, "a.txt");
    EXPECT_EQ(first->mime, "text/plain");
    // The attachment's own timestamp becomes its update time, not the card's 1500.
    EXPECT_EQ(first->updatedAt, 77);
    auto bytes = attachments.getAttachmentData(small);
    ASSERT_TRUE(bytes);
    // The bytes have no terminating zero, so the string is built with the explicit length.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes->data), bytes->length), "hello");
    auto big = attachments.getAttachmentData("0000a002-0000-4000-8000-00000000a002");
    ASSERT_TRUE(big) << "kept in a file of its own";
    EXPECT_EQ(big->length, 1500);
    EXPECT_EQ(big->data[0], 0xbb);
    EXPECT_FALSE(attachments.getAttachment(orphan)) << "the trashed card became no item";
}

TEST_F(LegacyConversion, AttachmentMetadataThatIsNoJsonStoresNothing)
{
    const std::string path = dir.file("tarnova.db");
    // The card itself is well formed and would convert by itself. The only thing wrong is the
    // attachment's metadata text.
    ASSERT_TRUE(makeLegacyDb(path, {{"kind", "encrypted"},
                                    {"password", "master"},
                                    {"version", 5},
                                    {"cards", {{{"uuid", U1}, {"record", cardJson(U1, "login.default", {})}}}},
                                    {"attachments",
                                     {{{"uuid", "0000a001-0000-4000-8000-00000000a001"},
                                       {"card", U1},
                                       {"meta", "{not json"},
                                       {"data_hex", "00"}}}}}));
    // The parse error passes out of the conversion as an exception and is not reported as false. A
    // caller has to handle both ways of failing.
    EXPECT_THROW(convert(path, "master"), std::exception);
    // The item is missing although its card was readable, so a failure in one attachment keeps the
    // whole database out of the vault.
    EXPECT_FALSE(item(U1));
}

TEST_F(LegacyConversion, PlainFolderTreeWithARepeatedFolderEnds)
{
    // Plain files have no unique folder uuids: a row that repeats its own
    // uuid under itself must not send the walk round for ever.
    const std::string top = "0000f010-0000-4000-8000-00000000f010";
    const std::string record = P1 + "\t1000\tnotes.default\t3\tMemo\tnote\t0";
    ASSERT_TRUE(makeLegacyDb(
        dir.file("v4.db"),
        {{"kind", "plain"},
         {"password", "m"},
         {"version", 4},
         {"cards", {{{"uuid", P1}, {"record", record}}}},
         {"folders", {{{"uuid", top}, {"title", "Top"}}, {{"uuid", top}, {"title", "Again"}, {"parent", top}}}},
         {"folder_cards", {{top, P1}}}}));
    ASSERT_TRUE(convert(dir.file("v4.db"), "m"));
    // The two rows share one uuid and so give one tag, and the item is linked to it once.
    EXPECT_EQ(folderUuidsOf(P1), std::vector<std::string>{top});
}

// A converted login with the default login image takes its site's built-in
// image, as an imported one does.
TEST_F(LegacyConversion, ConvertedLoginsTakeTheirSitesImage)
{
    // The folder path already ends in a slash, so names are appended to it directly.
    const std::string assets = dir.path() + "assets/";
    std::filesystem::create_directories(assets + "icons/item/web");
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before the conversion looks for it. Its content is just three letters and no real picture;
    // the site is matched by the file's name.
    std::ofstream(assets + "icons/item/web/example.com.png") << "png";
    // Only the asset folder matters here; the rest of the configuration stays unset.
    Config::getInstance().init({{"asset_path", assets}, {"root_path", vaults.root()}});
    const std::string path = dir.file("plain.db");
    std::string card = cardJson(
        U1, "login.default",
        {fieldJson(10, "username", "User", "al"), fieldJson(13, "url", "Site", "https://www.example.com/login")});
    const std::string defaultIcon = R"("iconid":7)";
    // Swaps the icon id 7 for 21, the default login image, since the site's image replaces only
    // that one. If the text were not found, replace would throw std::out_of_range, so a changed
    // cardJson cannot go unnoticed.
    card.replace(card.find(defaultIcon), defaultIcon.size(), R"("iconid":21)");
    ASSERT_TRUE(makeLegacyDb(path, {{"kind", "encrypted"},
                                    {"password", "master"},
                                    {"version", 5},
                                    {"cards", {{{"uuid", U1}, {"record", card}, {"category", "login"}}}}}));
    ASSERT_TRUE(convert(path, "master"));
    auto login = item(U1);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->icon.file, "web/example.com");
}
