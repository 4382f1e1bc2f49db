// Former-generation database files of both kinds: opening with the master
// password, reading, and the file the export writes.
#include "LegacyFixture.h"

#include "legacy/Keychain4.h"
#include "legacy/Zezezado5.h"
#include "utils/Utility.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace Kelvra;
using namespace LegacyTest;

namespace {

std::unique_ptr<SecureString> secure(const char* text) { return makeSecureString(text); }

// The same record serves both cards of encryptedFile, so the uuid inside it reads "c-1" even in
// the row of c-2. The record has no category or subtitle; those come from the row's own columns.
const char* kCardJson = R"({"uuid":"c-1","updatetime":1500,"iconid":7,"name":"Mail","note":"n",)"
                        R"("templatetype":"login.default","fields":[{"uid":1,"updatetime":1400,"label":"User",)"
                        R"("value":"alice","type":"username","sensitive":0,"isdeleted":0}]})";

// Describes a file for makeLegacyDb. Only the version varies, so the opening tests can go through
// supported and unsupported ones with otherwise equal content.
nlohmann::json encryptedFile(int version)
{
    return {{"kind", "encrypted"},
            {"password", "master pw"},
            {"version", version},
            {"cards",
             {{{"uuid", "c-1"},
               {"record", kCardJson},
               {"category", "login"},
               {"subtitle", "alice"},
               {"update_time", 1500},
               {"formfields", R"({"WATCHFIELDUIDS":["1"]})"}},
              {{"uuid", "c-2"}, {"record", kCardJson}, {"trashed", 1}, {"update_time", 1600}}}},
            {"folders",
             {{{"uuid", "f-1"}, {"title", "Work"}, {"icon", 1009}, {"update_time", 10}},
              {{"uuid", "f-2"}, {"title", "Inner"}, {"parent", "f-1"}}}},
            {"folder_cards", {{"f-1", "c-1"}, {"f-2", ""}}},
            {"favorites", {"c-1"}},
            {"attachments",
             {{{"uuid", "a-1"},
               {"card", "c-1"},
               {"meta", R"({"filename":"x.txt","kind":"text/plain","size":"3"})"},
               {"data_hex", "616263"},
               {"timestamp", 99}}}},
            {"history", {{{"password", "old1"}, {"timestamp", 1}}, {{"password", "new2"}, {"timestamp", 2}}}}};
}

// The plain counterpart, with the card as a tab-separated record. The folder names no icon and no
// parent, which the version 3 test and the top-level lookup rely on.
nlohmann::json plainFile(int version)
{
    return {{"kind", "plain"},
            {"password", "master pw"},
            {"version", version},
            {"cards",
             {{{"uuid", "p-1"},
               {"record", "p-1\t1000\tlogin.default\t3\tBank\tnote\t1\t2\t900\tUser\tbob\t11\t0"},
               {"update_time", 1000}}}},
            {"folders", {{{"uuid", "pf-1"}, {"title", "Top"}}}},
            {"folder_cards", {{"pf-1", "p-1"}}}};
}

} // namespace

TEST(LegacyDatabase, FileKindIsToldByItsFirstBytes)
{
    TempDir dir;
    // The plain file is given the .tarnova name and the encrypted one the .db name, so a check by
    // file name could not pass.
    ASSERT_TRUE(makeLegacyDb(dir.file("sync_default.tarnova"), plainFile(4)));
    ASSERT_TRUE(makeLegacyDb(dir.file("enc.db"), encryptedFile(5)));
    EXPECT_TRUE(Utility::isPlainSQLiteFile(dir.file("sync_default.tarnova")));
    EXPECT_FALSE(Utility::isPlainSQLiteFile(dir.file("enc.db")));
    // Sixteen bytes of text are no database, yet they count as the plain kind: only the first
    // letters are compared, and their case does not matter. The usual header is spelt "SQLite".
    std::ofstream(dir.file("upper")) << "SQLITE something";
    EXPECT_TRUE(Utility::isPlainSQLiteFile(dir.file("upper")));
}

TEST(LegacyDatabase, EncryptedKindReadsCardsFoldersAttachmentsAndHistory)
{
    TempDir dir;
    const std::string path = dir.file("tarnova.db");
    ASSERT_TRUE(makeLegacyDb(path, encryptedFile(5)));
    auto reader = Zezezado5::open(path, *secure("master pw"));
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->getVersion(), 5);
    // The list leaves out the trashed c-2. Asking for that card by its uuid further down still
    // returns it, with its trashed flag set, so callers that go by uuid have to look at the flag.
    EXPECT_EQ(reader->getCardUuids(), std::vector<std::string>{"c-1"});
    auto card = reader->getCard("c-1");
    ASSERT_TRUE(card);
    EXPECT_EQ(card->title, "Mail");
    // Category and subtitle are not in the JSON record, so getCard has to add them from the row.
    EXPECT_EQ(card->category, "login");
    EXPECT_EQ(card->subtitle, "alice");
    ASSERT_EQ(card->fields.size(), 1u);
    EXPECT_EQ(std::string(card->fields[0]->value->c_str()), "alice");
    // The form data names the uid as the string "1", and it is read as a number.
    EXPECT_EQ(card->watchFieldUids, std::vector<std::int32_t>{1});
    EXPECT_TRUE(reader->getCard("c-2")->trashed);
    // An unknown uuid gives null and does not throw.
    EXPECT_FALSE(reader->getCard("missing"));

    // An empty parent uuid stands for the top level, so the inner folder is not in this list. For
    // getFolderCardUuids below, an empty uuid is an error instead.
    auto top = reader->getChildFolders("");
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0]->title, "Work");
    EXPECT_EQ(top[0]->icon, "1009");
    EXPECT_EQ(reader->getChildFolders("f-1").at(0)->uuid, "f-2");
    EXPECT_EQ(reader->getFolderCardUuids("f-1"), std::vector<std::string>{"c-1"});
    EXPECT_TRUE(reader->getFolderCardUuids("f-2").empty()); // empty card uuids skipped
    EXPECT_TRUE(reader->getFolderCardUuids("").empty());
    // The refusal shows only in lastError. The returned list is empty, just as it is for a folder
    // without cards.
    EXPECT_EQ(reader->lastError(), "UUID can not be empty.");
    EXPECT_EQ(reader->getFavoriteUuids(), std::vector<std::string>{"c-1"});

    auto attachments = reader->getAttachments();
    ASSERT_EQ(attachments.size(), 1u);
    EXPECT_EQ(attachments[0]->filename, "x.txt");
    // The metadata holds the size as the string "3"; the reader turns it into a number.
    EXPECT_EQ(attachments[0]->size, 3);
    EXPECT_EQ(attachments[0]->timestamp, 99);
    ASSERT_EQ(attachments[0]->data->length, 3);

    auto history = reader->getPasswordHistory();
    ASSERT_EQ(history.size(), 2u);
    // Newest first, against the order in which the rows were written.
    EXPECT_EQ(std::string(history[0]->password->c_str()), "new2");
    // The maximum over all cards, trashed ones included: 1600 is the time of c-2, while c-1 has
    // 1500.
    EXPECT_EQ(reader->getLastUpdateTime(), 1600);
    // The result 1 belongs to a file that was opened. The export test below shows 0 for one that
    // was just created.
    EXPECT_EQ(reader->checkIntegrity(), 1);
    EXPECT_EQ(reader->close(), 0);
}

TEST(LegacyDatabase, PlainKindReadsTabRecordsUnderTheMasterPassword)
{
    TempDir dir;
    const std::string path = dir.file("tarnova.db");
    ASSERT_TRUE(makeLegacyDb(path, plainFile(4)));
    // Plain files have their own reader. The rows can be read without decryption by SQLite, but
    // the reader still wants the master password to open the file.
    auto reader = Keychain4::open(path, *secure("master pw"));
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->getCardUuids(), std::vector<std::string>{"p-1"});
    auto card = reader->getCard("p-1");
    ASSERT_TRUE(card);
    EXPECT_EQ(card->title, "Bank");
    ASSERT_EQ(card->fields.size(), 1u);
    EXPECT_EQ(std::string(card->fields[0]->value->c_str()), "bob");
    // Top-level folders of plain files are found as well.
    ASSERT_EQ(reader->getChildFolders("").size(), 1u);
    EXPECT_EQ(reader->getFolderCardUuids("pf-1"), std::vector<std::string>{"p-1"});
    // The plain kind yields no attachments, and asking for them is not an error.
    EXPECT_TRUE(reader->getAttachments().empty());
    EXPECT_EQ(reader->getLastUpdateTime(), 1000);
}

TEST(LegacyDatabase, OpeningRefusesWrongPasswordsDamageAndUnknownVersions)
{
    TempDir dir;
    // Version 3 is absent because it is upgraded on opening and has its own test below. Plain
    // files open with versions 0, 2 and 4 here but not with 1 or 5, while encrypted ones open with
    // 1 and 5 but not with 6.
    struct Case {
        const char* name;
        nlohmann::json description;
        const char* password;
        bool opens;
    } cases[] = {
        {"plain v4", plainFile(4), "master pw", true},    {"plain v2", plainFile(2), "master pw", true},
        {"plain v0", plainFile(0), "master pw", true},    {"plain v1", plainFile(1), "master pw", false},
        {"plain v5", plainFile(5), "master pw", false},   {"plain wrong password", plainFile(4), "other", false},
        {"enc v5", encryptedFile(5), "master pw", true},  {"enc v1", encryptedFile(1), "master pw", true},
        {"enc v6", encryptedFile(6), "master pw", false}, {"enc wrong password", encryptedFile(5), "other", false},
    };
    for (auto& c : cases) {
        const std::string path = dir.file(std::string(c.name) + ".db");
        ASSERT_TRUE(makeLegacyDb(path, c.description)) << c.name;
        // The reader is chosen from the file's first bytes, since each reader class handles one
        // kind.
        const bool plain = Utility::isPlainSQLiteFile(path);
        // Only the yes or no is kept. The reader itself is destroyed at the end of the statement,
        // before the next case starts.
        const bool opened = plain ? static_cast<bool>(Keychain4::open(path, *secure(c.password)))
                                  : static_cast<bool>(Zezezado5::open(path, *secure(c.password)));
        EXPECT_EQ(opened, c.opens) << c.name;
    }
    // The password and version are right here, so the signature alone causes the refusal.
    auto wrongSignature = plainFile(4);
    wrongSignature["signature"] = "Other";
    ASSERT_TRUE(makeLegacyDb(dir.file("sig.db"), wrongSignature));
    EXPECT_FALSE(Keychain4::open(dir.file("sig.db"), *secure("master pw")));
    // The same idea with the stored proof of the password: the right password is refused when the
    // proof does not match it.
    auto wrongProof = plainFile(4);
    wrongProof["wrong_proof"] = true;
    ASSERT_TRUE(makeLegacyDb(dir.file("proof.db"), wrongProof));
    EXPECT_FALSE(Keychain4::open(dir.file("proof.db"), *secure("master pw")));

    // A damaged file: the encrypted kind's pages overwritten in the middle.
    const std::string damaged = dir.file("damaged.db");
    ASSERT_TRUE(makeLegacyDb(damaged, encryptedFile(5)));
    {
        // Opening for both reading and writing keeps the existing content, where writing alone
        // would empty the file. The 2048 bytes go in from offset 0, and the block closes the
        // stream so that they are on disk before the file is opened.
        std::fstream f(damaged, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(0);
        const std::string junk(2048, '\x5a');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    EXPECT_FALSE(Zezezado5::open(damaged, *secure("master pw")));
    // A missing file gives null from both readers, the same answer as a wrong password.
    EXPECT_FALSE(Zezezado5::open(dir.file("absent.db"), *secure("master pw")));
    EXPECT_FALSE(Keychain4::open(dir.file("absent.db"), *secure("master pw")));
}

TEST(LegacyDatabase, PlainVersion3FileOpensTwiceAfterItsFolderUpgrade)
{
    TempDir dir;
    const std::string path = dir.file("v3.db");
    // Version 3 has no icon column for folders, and the first opening adds it. The folder then
    // reports the icon "1008", although plainFile names none.
    ASSERT_TRUE(makeLegacyDb(path, plainFile(3)));
    // This reader is a temporary and is gone before the file is opened again, so the second
    // opening sees what the first one left on disk.
    EXPECT_TRUE(Keychain4::open(path, *secure("master pw")));
    auto again = Keychain4::open(path, *secure("master pw"));
    ASSERT_TRUE(again);
    // The second upgrade finds the column there and leaves the file alone.
    EXPECT_EQ(again->getChildFolders("").at(0)->icon, "1008");
}

TEST(LegacyDatabase, CreatedFileIsWrittenAndReadBack)
{
    TempDir dir;
    const std::string path = dir.file("export.tarnova");
    {
        // The block ends the writer's life after its explicit close, so everything read below
        // comes from the file and not from an object still in use.
        auto file = Zezezado5::create(path, *secure("vault pw"));
        ASSERT_TRUE(file);
        EXPECT_EQ(file->checkIntegrity(), 0); // created, not opened
        LegacyCard card("c-9", 500, 21, "Site", "note", "login.default", false, false, "login", "sub");
        auto field = std::make_unique<LegacyCardField>();
        field->uid = 2;
        field->type = "url";
        field->value = makeSecureString("https://www.example.com/login");
        card.fields.push_back(std::move(field));
        file->addCard(&card);
        // A null card is passed over without a crash, and the file stays usable for the calls that
        // follow.
        file->addCard(nullptr);
        LegacyFolder folder{"f-9", "Tag", "1008", "", 5, 0};
        EXPECT_TRUE(file->addFolder(folder));
        EXPECT_TRUE(file->addCardToFolder("c-9", "f-9", 6));
        EXPECT_TRUE(file->addCardToFolder("c-9", "f-9", 7)); // an existing link is refreshed
        EXPECT_FALSE(file->addCardToFolder("", "f-9", 7));
        // The message differs from the one for an empty folder uuid in the reading test, so a
        // caller can tell which call refused.
        EXPECT_EQ(file->lastError(), "ITEM UUID can not be empty.");
        EXPECT_TRUE(file->addFavorites({"c-9"}));
        PasswordHistoryRecord record;
        record.password = makeSecureString("gen");
        record.createdAt = 3;
        EXPECT_TRUE(file->addPasswordHistory(record));
        file->close();
    }
    EXPECT_FALSE(Utility::isPlainSQLiteFile(path));
    // The wrong password is tried on the exported file too, which shows that it is bound to the
    // password given to create.
    EXPECT_FALSE(Zezezado5::open(path, *secure("wrong")));
    auto reader = Zezezado5::open(path, *secure("vault pw"));
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->getVersion(), 5);
    auto card = reader->getCard("c-9");
    ASSERT_TRUE(card);
    EXPECT_EQ(card->title, "Site");
    EXPECT_EQ(card->subtitle, "sub");
    ASSERT_EQ(card->fields.size(), 1u);
    EXPECT_EQ(std::string(card->fields[0]->value->c_str()), "https://www.example.com/login");
    // The card was linked twice with different times, yet it appears once.
    EXPECT_EQ(reader->getFolderCardUuids("f-9"), std::vector<std::string>{"c-9"});
    EXPECT_EQ(reader->getFavoriteUuids(), std::vector<std::string>{"c-9"});
    EXPECT_EQ(reader->getPasswordHistory().size(), 1u);
    EXPECT_EQ(reader->checkIntegrity(), 1);
    // The sqlcipher tool reads it with the same key and iteration count.
    const std::string command = "printf \"PRAGMA key='vault pw';\\nPRAGMA kdf_iter='24000';\\n"
                                "select Urls from Cards;\\n\" | sqlcipher '" +
                                path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    char line[256] = {};
    // One line is enough, as the query's only row is expected first. If the sqlcipher tool is not
    // installed, nothing arrives and the read fails.
    const bool read = fgets(line, sizeof line, pipe) != nullptr;
    // The pipe is closed before the assertion, because a failing ASSERT leaves the test at once
    // and would skip the pclose.
    pclose(pipe);
    ASSERT_TRUE(read);
    EXPECT_EQ(std::string(line), "example.com\n");
}
