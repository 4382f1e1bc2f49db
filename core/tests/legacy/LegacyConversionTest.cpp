// Former-generation databases into a vault: templates, the login rule,
// favourites, watch marks, categories and generated-password history.
#include "LegacyFixture.h"

#include "../share/ShareSupport.h"

#include "legacy/Keychain2Vault.h"
#include "records/Item.h"
#include "records/LegacyIconMap.h"
#include "records/TemplateCatalog.h"
#include "utils/Log.h"
#include "vault/ItemManager.h"
#include "vault/PasswordGenerator.h"

#include <gtest/gtest.h>

using namespace Kelvra;
using namespace LegacyTest;

namespace {

std::string fieldJson(int uid, const std::string& type, const std::string& label, const std::string& value,
                      int time = 1400)
{
    return nlohmann::json({{"uid", uid}, {"updatetime", time}, {"label", label}, {"value", value}, {"type", type},
                           {"sensitive", type == "password" ? 1 : 0}, {"isdeleted", 0}})
        .dump();
}

std::string cardJson(const std::string& uuid, const std::string& type, const std::vector<std::string>& fields)
{
    std::string list;
    for (const auto& f : fields)
        list += (list.empty() ? "" : ",") + f;
    return R"({"uuid":")" + uuid + R"(","updatetime":1500,"iconid":7,"name":"T )" + uuid + R"(","note":"n",)" +
           R"("templatetype":")" + type + R"(","fields":[)" + list + "]}";
}

const std::string U1 = "0000c001-0000-4000-8000-00000000c001";
const std::string U2 = "0000c002-0000-4000-8000-00000000c002";
// Cards of the former generation carried upper-case uuids as well.
const std::string U3 = "0000C003-0000-4000-8000-00000000C003";
const std::string P1 = "0000d001-0000-4000-8000-00000000d001";
const std::string P2 = "0000d002-0000-4000-8000-00000000d002";

const ItemField* field(const Item& item, int uid)
{
    for (const auto& f : item.fields)
        if (f->uid == uid)
            return f.get();
    return nullptr;
}

std::string value(const ItemField* f) { return f ? std::string(f->value->c_str()) : "<no field>"; }

class LegacyConversion : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (std::getenv("LEGACY_TEST_LOG")) {
            setLogLevel(LogDebug);
            setLogCallback([](const char* line) { fprintf(stderr, "%s\n", line); });
        }
        ASSERT_TRUE(TemplateCatalog::instance().load(dataPath("../../../resources/templates_en.json")));
        ASSERT_TRUE(TemplateCatalog::instance().getTemplate("login.default"));
        ASSERT_TRUE(loadLegacyIconMap(dataPath("../../../resources/legacy.json")));
    }
    std::unique_ptr<Item> item(const std::string& uuid)
    {
        auto guard = vaults.secondary->lock();
        return vaults.secondary->itemManager()->getItem(uuid);
    }
    bool convert(const std::string& path, const std::string& password)
    {
        return Keychain2Vault::convertLegacyDatabase(path, *ShareTest::secure(password), vaults.secondary);
    }

    ShareTest::VaultsFixture vaults;
    TempDir dir;
};

} // namespace

TEST_F(LegacyConversion, EncryptedFileBecomesItemsWithTheirMarksAndHistory)
{
    const std::string path = dir.file("tarnova.db");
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
           {"record", cardJson(U3, "nothing.known", {fieldJson(4, "text", "A", "a"), fieldJson(9, "url", "B",
                                                                                                  "https://x.org")})},
           {"category", "import"}}}},
        {"favorites", {U1}},
        {"folder_cards", {{"watch-folder-uuid", U1}}},
        {"history", {{{"password", "older"}, {"timestamp", 1}}, {{"password", "newer"}, {"timestamp", 2}}}}};
    ASSERT_TRUE(makeLegacyDb(path, description));
    EXPECT_FALSE(convert(path, "wrong"));
    EXPECT_FALSE(item(U1));
    ASSERT_TRUE(convert(path, "master"));

    auto login = item(U1);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->templateType, "login.default");
    EXPECT_EQ(login->favorite, 1);
    EXPECT_EQ(login->wearable, 1);
    EXPECT_EQ(value(field(*login, 10)), "alice");
    EXPECT_EQ(field(*login, 10)->wearable, 1);
    EXPECT_EQ(field(*login, 10)->label, "User");
    EXPECT_EQ(value(field(*login, 11)), "pw1");
    // A template field no card field fills keeps an empty label and the card's time.
    ASSERT_TRUE(field(*login, 12));
    EXPECT_EQ(field(*login, 12)->label, "");
    EXPECT_EQ(field(*login, 12)->updatedAt, 1500);
    EXPECT_EQ(value(field(*login, 5000)), "x2");
    EXPECT_EQ(login->icon.file, legacyIconName(7));

    EXPECT_FALSE(item(U2));
    auto other = item(U3);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->category, "uncategorized");
    EXPECT_EQ(other->templateType, "nothing.known");
    ASSERT_EQ(other->fields.size(), 2u);
    EXPECT_EQ(other->fields[1]->order, 2);
    EXPECT_EQ(other->icon.fav, "x.org");

    auto guard = vaults.secondary->lock();
    auto history = vaults.secondary->passwordGenerator()->getPasswordHistory();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(std::string(history[0]->password->c_str()), "newer");
    EXPECT_EQ(vaults.secondary->meta().last_modified_time, 1700);
    EXPECT_EQ(vaults.secondary->meta().last_password_changed_time, 0);
}

TEST_F(LegacyConversion, PlainFilesFollowTheLoginRuleAndTheirVersion)
{
    // Version 4: "login.work" goes through the login rule; the later of two
    // usernames fills the template, the earlier and a uid above 4999 are appended.
    const std::string v4 = dir.file("v4.db");
    const std::string record = P1 + "\t1000\tlogin.work\t3\tBank\tnote\t4\t"
                               "1\t900\tFirst\tbob\t11\t0\t"
                               "2\t901\tSecond\trob\t11\t0\t"
                               "3\t902\tPass\tpw\t1\t1\t"
                               "5000\t903\tOther\tpw2\t1\t1";
    ASSERT_TRUE(makeLegacyDb(v4, {{"kind", "plain"}, {"password", "m"}, {"version", 4},
                                  {"cards", {{{"uuid", P1}, {"record", record}, {"update_time", 1000}}}}}));
    ASSERT_TRUE(convert(v4, "m"));
    auto login = item(P1);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->templateType, "login.default");
    EXPECT_EQ(value(field(*login, 10)), "rob");
    EXPECT_EQ(value(field(*login, 11)), "pw");
    EXPECT_EQ(value(field(*login, 1)), "bob");
    EXPECT_EQ(value(field(*login, 5000)), "pw2");

    // Version 2: separators go, labels of template-matched fields are cleared.
    const std::string v2 = dir.file("v2.db");
    const std::string card = P2 + "\t1000\tcards.combilock\t3\tLock\t\t2\t"
                             "0\t900\tLocker\tgym\t0\t0\t"
                             "7\t900\t---\t\t8\t0";
    ASSERT_TRUE(makeLegacyDb(v2, {{"kind", "plain"}, {"password", "m"}, {"version", 2},
                                  {"cards", {{{"uuid", P2}, {"record", card}}}}, {"favorites", {P2}}}));
    ASSERT_TRUE(convert(v2, "m"));
    auto bank = item(P2);
    ASSERT_TRUE(bank);
    EXPECT_EQ(bank->templateType, "misc.combilock");
    EXPECT_EQ(bank->favorite, 0);
    EXPECT_EQ(value(field(*bank, 0)), "gym");
    EXPECT_EQ(field(*bank, 0)->label, "");
    for (const auto& f : bank->fields)
        EXPECT_NE(f->type, "separator");
    EXPECT_FALSE(field(*bank, 7));
}
