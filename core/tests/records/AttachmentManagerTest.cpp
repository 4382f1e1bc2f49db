/*
 * Tests attachment storage against a vault database in a temporary folder. Contents up to 1024
 * bytes live in the attachment row itself; longer ones go to an encrypted database file named
 * after the uuid, and the row then holds that file's key in place of the contents. The tests
 * therefore look at three places together: what the manager returns, the row read by direct SQL,
 * and the file on disk. An add, update or delete has to leave these in agreement, also when a step
 * fails. The item table supplies the owner's state, which decides what is counted or listed.
 */
#include "records/AttachmentManager.h"
#include "db/Connection.h"
#include "db/Statement.h"
#include "vault/VaultIdentity.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include <stdlib.h>

using namespace Kelvra;

namespace {

constexpr const char* kItem = "11111111-2222-4333-8444-555555555555";

// Fills a buffer with a pattern that depends on the seed, cut to eight bits: seed 1 gives 1, 8, 15
// and so on. Different seeds give different bytes at every position, so old and new contents
// cannot be confused.
std::unique_ptr<SecureMemory::ByteArray> bytesOf(int length, uint8_t seed)
{
    auto bytes = std::make_unique<SecureMemory::ByteArray>(length, false);
    for (int i = 0; i < length; ++i)
        bytes->data[i] = static_cast<uint8_t>(seed + i * 7);
    return bytes;
}

bool sameBytes(const SecureMemory::ByteArray* a, const SecureMemory::ByteArray& b)
{
    return a && a->length == b.length && std::memcmp(a->data, b.data, static_cast<size_t>(b.length)) == 0;
}

// Puts n in as twelve lower-case hex digits, so uuidN(10) ends in 00000000000a. The text is 36
// characters, which with the terminating zero fills the buffer exactly.
std::string uuidN(int n)
{
    char text[37];
    std::snprintf(text, sizeof text, "0f8fad5b-d9cb-469f-a165-%012x", n);
    return text;
}

// Both times are 100, an old value that a later update time can be told from. The size stays 1
// whatever the length of the data passed along.
Attachment recordFor(const std::string& uuid, const std::string& item = kItem)
{
    Attachment a;
    a.uuid = uuid;
    a.itemUuid = item;
    a.name = "file.bin";
    a.size = 1;
    a.mime = "application/octet-stream";
    a.updatedAt = a.createdAt = 100;
    return a;
}

class AttachmentManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters in place, so it needs a string that
        // can be changed.
        std::string pattern = (std::filesystem::temp_directory_path() / "kelvra-attach-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        folder = pattern + "/";
        connection = db::openConnection(folder + "vault.db");
        ASSERT_TRUE(connection);
        // The fixture makes the tables beside attachment that the manager works with: item gives
        // the owner's state and time, versions remembers finished repairs.
        ASSERT_TRUE(db::exec(db(), "CREATE TABLE item(uuid TEXT, trashed INTEGER, archived INTEGER, deleted INTEGER, "
                                   "meta_updated_at INTEGER);"
                                   "CREATE TABLE versions(verison_key TEXT UNIQUE NOT NULL, verison_value INTEGER, "
                                   "UNIQUE(verison_key) ON CONFLICT REPLACE);"));
        addItem(kItem);
        manager = std::make_unique<AttachmentManager>(folder, db(), "primary");
        ASSERT_TRUE(manager->createTable());
    }
    void TearDown() override
    {
        // The manager holds the raw database handle, so it goes before the connection, and the
        // folder goes after the database is closed.
        manager.reset();
        connection.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    sqlite3* db() const { return connection.get(); }
    void addItem(const std::string& uuid, int trashed = 0, int archived = 0, int deleted = 0)
    {
        // Each item gets 55 as meta_updated_at, the time the repair test expects to find copied.
        db::Statement s(db(), "insert into item values(?,?,?,?,55)");
        ASSERT_TRUE(s.bind(1, uuid) && s.bind(2, trashed) && s.bind(3, archived) && s.bind(4, deleted) && s.run());
    }
    // Gives the first column of the first row, or -999 when the query fails or finds nothing, so
    // neither passes for a real count or a zero.
    int64_t scalar(const std::string& sql)
    {
        db::Statement s(db(), sql);
        return s.step() == db::Statement::Step::Row ? s.integer64(0) : -999;
    }
    // Reads the stored file key straight from the row. A missing row and an empty key both give an
    // empty string.
    std::string keyOf(const std::string& uuid)
    {
        db::Statement s(db(), "select password from attachment where uuid=?");
        if (!s.bind(1, uuid) || s.step() != db::Statement::Step::Row)
            return {};
        return std::string(reinterpret_cast<const char*>(s.blob(0)), static_cast<size_t>(s.bytes(0)));
    }
    bool fileExists(const std::string& uuid) { return std::filesystem::exists(folder + uuid + ".kelvraattach"); }

    std::string folder;
    db::ConnectionPtr connection;
    std::unique_ptr<AttachmentManager> manager;
};

} // namespace

TEST_F(AttachmentManagerTest, SmallBytesStayInTheRowLargerOnesGetTheirOwnFile)
{
    struct Case {
        int length;
        bool inRow;
    };
    int n = 1;
    // The two middle lengths sit on either side of the limit: 1024 bytes stay in the row, 1025 go
    // to a file.
    for (const Case& c : {Case{0, true}, Case{1024, true}, Case{1025, false}, Case{300000, false}}) {
        const std::string uuid = uuidN(n++);
        const auto bytes = bytesOf(c.length, static_cast<uint8_t>(n));
        ASSERT_TRUE(manager->addAttachment(recordFor(uuid), bytes.get())) << c.length << manager->lastError();
        const auto stored = manager->getAttachment(uuid);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->internal, c.inRow ? 1 : 0) << c.length;
        EXPECT_EQ(fileExists(uuid), !c.inRow) << c.length;
        EXPECT_EQ(keyOf(uuid).size(), c.inRow ? 0u : 99u) << c.length;
        EXPECT_EQ(scalar("select length(data) from attachment where uuid='" + uuid + "'"), c.inRow ? c.length : 0);
        EXPECT_TRUE(sameBytes(manager->getAttachmentData(uuid).get(), *bytes)) << c.length;
        EXPECT_TRUE(sameBytes(manager->getAttachmentData(*stored).get(), *bytes)) << c.length;
    }
    // uuidN(3) is the 1025 byte case; the staging name must be gone once the file has its final
    // one.
    EXPECT_FALSE(std::filesystem::exists(folder + uuidN(3) + ".kelvraattach.staging"));
}

TEST_F(AttachmentManagerTest, AttachmentFileOpensInTheSqlcipherToolWithItsKey)
{
    if (std::system("command -v sqlcipher > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "sqlcipher tool not installed";
    const std::string uuid = uuidN(1);
    ASSERT_TRUE(manager->addAttachment(recordFor(uuid), bytesOf(2000, 3).get()));
    const std::string key = keyOf(uuid);
    // This fits SQLCipher's raw key form: x and a quote, 96 hex digits for key and salt, and a
    // closing quote make 99.
    ASSERT_EQ(key.size(), 99u);
    ASSERT_EQ(key.substr(0, 2), "x'");
    const std::string script = folder + "probe.sql";
    {
        FILE* f = std::fopen(script.c_str(), "w");
        ASSERT_TRUE(f);
        std::fprintf(f, "PRAGMA key = \"%s\";\nselect count(*), length(data), uuid from attachment;\n", key.c_str());
        std::fclose(f);
    }
    const std::string command = "sqlcipher '" + folder + uuid + ".kelvraattach' < '" + script + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    char line[512] = {};
    std::string output;
    while (std::fgets(line, sizeof line, pipe))
        output += line;
    ::pclose(pipe);
    EXPECT_NE(output.find("1|2000|" + uuid), std::string::npos) << output;

    // Without the key the tool cannot read it.
    const std::string bare =
        "echo 'select count(*) from sqlite_master;' | sqlcipher '" + folder + uuid + ".kelvraattach' > /dev/null 2>&1";
    EXPECT_NE(std::system(bare.c_str()), 0);
}

TEST_F(AttachmentManagerTest, FileOpensOnlyWithItsKeyAndHoldsOneRow)
{
    const std::string uuid = uuidN(1);
    ASSERT_TRUE(manager->addAttachment(recordFor(uuid), bytesOf(5000, 1).get()));
    // As long as a real key, so the contents and not the length make it wrong.
    auto wrong = std::make_unique<SecureMemory::ByteArray>(99, false);
    std::memset(wrong->data, 'a', 99);
    db::ConnectionPtr file;
    EXPECT_FALSE(manager->openAttachmentFile(uuid, *wrong, file));

    const std::string keyText = keyOf(uuid);
    SecureMemory::ByteArray key(static_cast<int32_t>(keyText.size()), false);
    std::memcpy(key.data, keyText.data(), keyText.size());
    db::ConnectionPtr right;
    ASSERT_TRUE(manager->openAttachmentFile(uuid, key, right));
    // A new uuid, so the refusal is for a second row and not for a repeated uuid.
    EXPECT_FALSE(manager->writeAttachmentFileData(uuidN(9), *bytesOf(10, 1), right.get())) << "a second row";
}

TEST_F(AttachmentManagerTest, FileWhoseTableCannotBeMadeDoesNotOpen)
{
    // An index holds the table's name: the file opens and keys, but gets no table.
    const std::string uuid = uuidN(1);
    SecureMemory::ByteArray key(99, false);
    std::memset(key.data, 'k', 99);
    {
        auto file = db::openConnection(folder + uuid + ".kelvraattach");
        ASSERT_TRUE(file && keyVaultConnection(file.get(), key));
        // SQLite keeps tables and indexes in one set of names, so making a table called attachment
        // fails here. The block closes this connection before the manager opens the file.
        ASSERT_TRUE(db::exec(file.get(), "CREATE TABLE t(x); CREATE INDEX attachment ON t(x);"));
    }
    db::ConnectionPtr opened;
    EXPECT_FALSE(manager->openAttachmentFile(uuid, key, opened));
    EXPECT_NE(manager->lastError().find("attachment"), std::string::npos) << manager->lastError();
}

TEST_F(AttachmentManagerTest, UpdatesNeverLeaveAnAttachmentUnreadable)
{
    const std::string uuid = uuidN(1);
    ASSERT_TRUE(manager->addAttachment(recordFor(uuid), bytesOf(4000, 1).get()));
    const std::string firstKey = keyOf(uuid);

    const auto second = bytesOf(6000, 2);
    Attachment renamed = recordFor(uuid);
    renamed.name = "second.bin";
    ASSERT_TRUE(manager->updateAttachment(renamed, second.get())) << manager->lastError();
    EXPECT_NE(keyOf(uuid), firstKey) << "every file write makes a new key";
    // Reading through the manager uses the key in the row, so this also shows that row and file
    // were changed together.
    EXPECT_TRUE(sameBytes(manager->getAttachmentData(uuid).get(), *second));
    EXPECT_EQ(manager->getAttachment(uuid)->name, "second.bin");

    // Back into the row: the file goes.
    const auto small = bytesOf(10, 3);
    ASSERT_TRUE(manager->updateAttachment(recordFor(uuid), small.get()));
    EXPECT_FALSE(fileExists(uuid));
    EXPECT_TRUE(sameBytes(manager->getAttachmentData(uuid).get(), *small));

    EXPECT_FALSE(manager->updateAttachment(recordFor(uuidN(7)), second.get())) << "no such attachment";
    EXPECT_FALSE(fileExists(uuidN(7)));
}

TEST_F(AttachmentManagerTest, FailedFileWriteFailsTheAddAndStoresNothing)
{
    const auto big = bytesOf(3000, 1);
    // The staging name is taken by a folder: the file cannot be made.
    const std::string uuid = uuidN(1);
    std::filesystem::create_directory(folder + uuid + ".kelvraattach.staging");
    // With something inside it, the folder cannot be removed by a plain delete of the staging
    // name.
    std::filesystem::create_directory(folder + uuid + ".kelvraattach.staging/x");
    EXPECT_FALSE(manager->addAttachment(recordFor(uuid), big.get()));
    EXPECT_FALSE(manager->lastError().empty());
    EXPECT_EQ(scalar("select count(*) from attachment"), 0);

    // A uuid that is not a lower-case uuid never becomes a file name.
    for (const char* bad : {"../escape", "0F8FAD5B-D9CB-469F-A165-70867728950E", "a/b"}) {
        // Data of 3000 bytes needs a file, so the uuid is checked here; the ten byte one below
        // goes to the row and may have another form.
        EXPECT_FALSE(manager->addAttachment(recordFor(bad), big.get())) << bad;
        EXPECT_EQ(manager->lastError(), "Error: UUID of attachment is not valid.");
    }
    EXPECT_FALSE(std::filesystem::exists(folder + "../escape.kelvraattach"));
    EXPECT_TRUE(manager->addAttachment(recordFor("not-a-uuid"), bytesOf(10, 1).get())) << "small ones need no file";

    // A uuid already in use keeps its row and its file.
    const std::string used = uuidN(2);
    ASSERT_TRUE(manager->addAttachment(recordFor(used), big.get()));
    EXPECT_FALSE(manager->addAttachment(recordFor(used), bytesOf(4000, 9).get()));
    EXPECT_TRUE(sameBytes(manager->getAttachmentData(used).get(), *big));

    EXPECT_FALSE(manager->addAttachment(recordFor(uuidN(3)), nullptr));
    EXPECT_EQ(manager->lastError(), "Error: Data attachment can not be nullptr.");
}

TEST_F(AttachmentManagerTest, DeletingMarksRowsAndRemovesOnlyFiles)
{
    const std::string inRow = uuidN(1), inFile = uuidN(2);
    ASSERT_TRUE(manager->addAttachment(recordFor(inRow), bytesOf(100, 1).get()));
    ASSERT_TRUE(manager->addAttachment(recordFor(inFile), bytesOf(2000, 1).get()));
    ASSERT_TRUE(manager->deleteAttachmentsOfItem(kItem));
    // Deleted attachments stay as rows with key and contents emptied, and an update time later
    // than the 100 they were added with.
    EXPECT_EQ(scalar("select count(*) from attachment where deleted=1 and length(password)=0 and length(data)=0 and "
                     "updated_at>100"),
              2);
    EXPECT_FALSE(fileExists(inFile));
    EXPECT_FALSE(manager->getAttachment(inRow));
    EXPECT_FALSE(manager->getExternalAttachmentData(inFile)) << "no file: no key read";

    // Lists longer than one statement binds, and uuids that would break a quoted list.
    std::vector<std::string> items{"x') OR 1=1 --"};
    for (int i = 0; i < 1100; ++i)
        items.push_back("item-" + std::to_string(i));
    addItem("item-5");
    ASSERT_TRUE(manager->addAttachment(recordFor(uuidN(3), "item-5"), bytesOf(10, 1).get()));
    ASSERT_TRUE(manager->addAttachment(recordFor(uuidN(4), "other"), bytesOf(10, 1).get()));
    // Items without attachments are left out of the map rather than given zero: of 1101 uuids only
    // item-5 appears.
    EXPECT_EQ(manager->getAttachmentCountsForItems(items), (std::map<std::string, int32_t>{{"item-5", 1}}));
    ASSERT_TRUE(manager->deleteAttachmentsOfItems(items));
    EXPECT_FALSE(manager->getAttachment(uuidN(3)));
    EXPECT_TRUE(manager->getAttachment(uuidN(4))) << "the injected text matched nothing";

    EXPECT_TRUE(manager->getAttachmentCountsForItems({}).empty());
    EXPECT_EQ(manager->lastError(), "UUID can not be empty.");
    EXPECT_FALSE(manager->deleteAttachmentsOfItems({}));
    EXPECT_EQ(manager->lastError(), "Error: UUID of item can not be empty.");
}

TEST_F(AttachmentManagerTest, CountsAndExternalListFollowItemState)
{
    struct Owner {
        const char* item;
        int trashed, archived, deleted;
    };
    int n = 10;
    for (const Owner& o : {Owner{"t", 1, 0, 0}, Owner{"a", 0, 1, 0}, Owner{"d", 0, 0, 1}}) {
        addItem(o.item, o.trashed, o.archived, o.deleted);
        ASSERT_TRUE(manager->addAttachment(recordFor(uuidN(n++), o.item), bytesOf(1500, 1).get()));
    }
    ASSERT_TRUE(manager->addAttachment(recordFor(uuidN(1)), bytesOf(1500, 1).get()));
    ASSERT_TRUE(manager->addAttachment(recordFor(uuidN(2)), bytesOf(15, 1).get()));
    // Five are stored. The three counted are the two of kItem and the one of item d, whose only
    // flag is deleted.
    EXPECT_EQ(manager->getAttachmentCount(), 3) << "those of trashed and archived items are not counted";
    // Here the item flags work the other way: t, a and uuidN(1) are listed, d is not, and uuidN(2)
    // with 15 bytes has no file.
    EXPECT_EQ(manager->getExternalAttachmentUuids().size(), 3u) << "all but the deleted item's and the inline one";
    EXPECT_EQ(manager->getAttachmentsOfItem(kItem).size(), 2u);
    EXPECT_EQ(manager->getAllAttachments().size(), 5u);
}

TEST_F(AttachmentManagerTest, NullUpdateTimeRepairRunsOnce)
{
    // The row leaves updated_at null; the repair fills it with its item's 55.
    ASSERT_TRUE(db::exec(db(), "insert into attachment(uuid,item_uuid,deleted,password,data) values('r','" +
                                   std::string(kItem) + "',1,x'01',x'02')"));
    ASSERT_TRUE(manager->fixAttachmentsWithNullUpdatedAt());
    EXPECT_EQ(scalar("select updated_at from attachment where uuid='r'"), 55);
    // This version entry marks the repair as done, so the next call succeeds without touching the
    // row.
    EXPECT_EQ(manager->getVersionForKey("attachment-updated_at"), 1);
    ASSERT_TRUE(db::exec(db(), "update attachment set updated_at=null where uuid='r'"));
    ASSERT_TRUE(manager->fixAttachmentsWithNullUpdatedAt());
    EXPECT_EQ(scalar("select updated_at is null from attachment where uuid='r'"), 1) << "no second run";
}
