// The merge of two copies of one vault: which row wins, what the loser leaves in the history,
// deletions and purges, re-keyed secrets, the attachment lists, and that a merge that cannot carry
// a secret keeps neither copy's changes.
#include "MergeTestSupport.h"

#include "records/AttachmentManager.h"
#include "records/FolderManager.h"
#include "sync/SyncMergeTask.h"
#include "sync/Synchronizer.h"
#include "utils/Clock.h"
#include "utils/Crypto.h"
#include "utils/Log.h"

#include <nlohmann/json.hpp>

#include <mutex>

using namespace Kelvra;
using namespace MergeTest;

namespace {

class Merge : public TwoCopies {
protected:
    void TearDown() override
    {
        base.reset();
        TwoCopies::TearDown();
    }
    nlohmann::json merge()
    {
        Synchronizer synchronizer(first, second, primary->folderPath(), base);
        const nlohmann::json record = nlohmann::json::parse(synchronizer.startSync());
        wroteFirst = synchronizer.wroteIntoFirst();
        wroteSecond = synchronizer.wroteIntoSecond();
        return record;
    }
    // The copy both sides agreed on: the vault as both copies started.
    void keepBase()
    {
        ASSERT_TRUE(primary->copyDatabaseTo(baseDir.path() + "agreed.kelvradb"));
        ASSERT_TRUE(Utility::copyFile(primary->getMetaFilePath(), baseDir.path() + "agreed.json", false));
        base = std::make_shared<Vault>(baseDir.path(), "agreed", Vault::kSyncUuid);
        ASSERT_EQ(base->open(*key), OpenResult::Ready);
    }
    bool wroteFirst = false;
    bool wroteSecond = false;
    TestSupport::TempDir baseDir;
    std::shared_ptr<Vault> base;
};

TEST_F(Merge, IdenticalCopiesWriteNothing)
{
    const auto record = merge();
    EXPECT_EQ(record["real_sync_result"], 1);
    EXPECT_FALSE(record.contains("attachment_download"));
    EXPECT_FALSE(record.contains("attachment_upload"));
    for (const char* counter : {"itemAddedCount", "itemDeletedCount", "itemModifiedCount", "attAddedCount",
                                "attModifiedCount", "attDeletedCount"})
        EXPECT_EQ(record[counter], 0) << counter;
    EXPECT_FALSE(wroteFirst || wroteSecond);
}

// Both devices changed the same password: the later value is current on both sides and the
// earlier one is kept in the history of both, next to the value they started from.
TEST_F(Merge, ConcurrentPasswordEditsKeepBothValues)
{
    setPassword(*first, kShared, "local-edit", 2000);
    setPassword(*second, kShared, "cloud-edit", 3000);
    const auto record = merge();
    EXPECT_EQ(record["real_sync_result"].get<int>() & 4, 4);
    for (Vault* copy : {first.get(), second.get()}) {
        EXPECT_EQ(passwordOf(*copy, kShared), "cloud-edit");
        const std::string history = historyOf(*copy, kShared);
        EXPECT_NE(history.find("local-edit"), std::string::npos) << history;
        EXPECT_NE(history.find("p0"), std::string::npos) << history;
    }
    EXPECT_TRUE(wroteFirst);
    // The second copy's row gained the local value in its history.
    EXPECT_TRUE(wroteSecond);
    // A second merge finds nothing to do.
    merge();
    EXPECT_FALSE(wroteFirst || wroteSecond);
}

// An item added on one side and another deleted on the other: both changes reach both copies.
TEST_F(Merge, AddedAndDeletedItemsTravel)
{
    ASSERT_TRUE(second->addItem(makeLogin(kNew, "New", "n0", 1500)));
    {
        auto lock = first->lock();
        ASSERT_TRUE(first->itemManager()->deleteItems({kOther}));
    }
    const auto record = merge();
    EXPECT_EQ(record["itemAddedCount"], 1);
    EXPECT_EQ(passwordOf(*first, kNew), "n0") << "the new item's secret opens under the key it came with";
    EXPECT_EQ(one(*second, std::string("select deleted from item where uuid='") + kOther + "'"), "1");
    EXPECT_EQ(one(*second, std::string("select count(*) from itemfield where item_uuid='") + kOther +
                               "' and (value!='' or deleted=0)"),
              "0")
        << "the deleted item keeps no secret in the other copy";
}

// A purge leaves a tombstone: the other copy's row does not bring the item back.
TEST_F(Merge, PurgedItemIsNotResurrected)
{
    ASSERT_TRUE(first->itemManager()->purgeItem(kOther));
    merge();
    for (Vault* copy : {first.get(), second.get()}) {
        EXPECT_EQ(one(*copy, std::string("select deleted from item where uuid='") + kOther + "'"), "1");
        EXPECT_EQ(passwordOf(*copy, kOther), "<none>");
    }
}

// A deleted item edited later on the other device comes back with its key and every field.
TEST_F(Merge, LaterEditRevivesADeletedItem)
{
    {
        auto lock = first->lock();
        ASSERT_TRUE(first->itemManager()->deleteItems({kOther}));
    }
    ASSERT_TRUE(db::exec(second->connection(), std::string("update item set title='Edited',meta_updated_at=") +
                                                   std::to_string(currentTimeSeconds() + 100) + " where uuid='" +
                                                   kOther + "'"));
    merge();
    EXPECT_EQ(one(*first, std::string("select deleted,title from item where uuid='") + kOther + "'"), "0|Edited");
    EXPECT_EQ(passwordOf(*first, kOther), "o0");
}

// A purge on one device, a later edit of the same item on the other: the item comes back with its
// attachment (key material included) and its tag link, in both copies, whichever side purged.
TEST_F(Merge, ARevivedItemKeepsItsAttachmentsAndTags)
{
    const std::string attachment = "44444444-4444-4444-8444-444444444444";
    for (const bool purgeFirst : {true, false}) {
        SCOPED_TRACE(purgeFirst ? "purged locally" : "purged in the cloud copy");
        first.reset();
        second.reset();
        openCopies();
        for (Vault* copy : {first.get(), second.get()}) {
            ASSERT_TRUE(db::exec(copy->connection(),
                                 "insert into attachment(uuid,item_uuid,name,size,orde,mime,updated_at,created_at,"
                                 "deleted,internal,password,data,extra) values('" +
                                     attachment + "','" + kOther +
                                     "','scan.pdf',2048,1,'application/pdf',1200,1200,0,0,x'0102',NULL,'')"));
            ASSERT_TRUE(db::exec(copy->connection(), std::string("insert into folder_items(folder_uuid,item_uuid,"
                                                                 "updated_at,deleted,extra) values('tag-1','") +
                                                         kOther + "',1200,0,'')"));
        }
        Vault& purging = purgeFirst ? *first : *second;
        Vault& editing = purgeFirst ? *second : *first;
        ASSERT_TRUE(purging.itemManager()->purgeItem(kOther));
        ASSERT_TRUE(purging.folderManager()->removeItemFromAllFolders(kOther));
        ASSERT_TRUE(purging.attachmentManager()->deleteAttachmentsOfItem(kOther));
        ASSERT_TRUE(db::exec(editing.connection(), std::string("update item set title='Edited',meta_updated_at=") +
                                                       std::to_string(currentTimeSeconds() + 100) + " where uuid='" +
                                                       kOther + "'"));
        merge();
        for (Vault* copy : {first.get(), second.get()}) {
            EXPECT_EQ(one(*copy, std::string("select deleted,title from item where uuid='") + kOther + "'"),
                      "0|Edited");
            EXPECT_EQ(one(*copy, "select deleted,name,hex(password) from attachment where uuid='" + attachment + "'"),
                      "0|scan.pdf|0102");
            EXPECT_EQ(one(*copy, std::string("select deleted from folder_items where item_uuid='") + kOther + "'"),
                      "0");
        }
        merge();
        EXPECT_FALSE(wroteFirst || wroteSecond);
    }
}

// A stored value that does not open, or a target without the item's key: the merge fails and
// neither copy keeps anything of it.
TEST_F(Merge, ASecretThatCannotBeCarriedFailsTheWholeMerge)
{
    struct Case {
        const char* name;
        std::string damage;
    } cases[] = {
        {"tag check fails", std::string("update itemfield set value=substr(value,1,length(value)-1)||"
                                        "(case substr(value,-1) when '0' then '1' else '0' end),updated_at=5000 "
                                        "where item_field_uid=3 and item_uuid='") +
                                kShared + "'"},
        {"no key in the target", std::string("update itemfield set updated_at=5000 where item_field_uid=3 and "
                                             "item_uuid='") +
                                     kShared + "'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        first.reset();
        second.reset();
        openCopies();
        ASSERT_TRUE(db::exec(second->connection(), c.damage));
        if (std::string(c.name) == "no key in the target")
            ASSERT_TRUE(
                db::exec(first->connection(), std::string("update item set key=x'' where uuid='") + kShared + "'"));
        ASSERT_TRUE(second->addItem(makeLogin(kNew, "New", "n0", 1500)));
        const auto record = merge();
        EXPECT_EQ(record["real_sync_result"], 16);
        EXPECT_TRUE(record.contains("merge_error"));
        EXPECT_FALSE(wroteFirst || wroteSecond);
        EXPECT_EQ(one(*first, std::string("select count(*) from item where uuid='") + kNew + "'"), "0")
            << "nothing of a failed merge is kept";
        EXPECT_NE(one(*first, std::string("select value from itemfield where item_field_uid=3 and item_uuid='") +
                                  kShared + "'"),
                  "")
            << "the local value is not overwritten with an empty text";
    }
}

TEST_F(Merge, AttachmentFilesToFetchAndToSend)
{
    const std::string cloudOnly = "44444444-4444-4444-8444-444444444444";
    const std::string localOnly = "55555555-5555-4555-8555-555555555555";
    const std::string inlineOnly = "66666666-6666-4666-8666-666666666666";
    const auto insert = [](Vault& v, const std::string& uuid, int internal) {
        ASSERT_TRUE(db::exec(
            v.connection(), "insert into attachment(uuid,item_uuid,name,size,orde,mime,updated_at,created_at,deleted,"
                            "internal,password,data,extra) values('" +
                                uuid + "','" + kShared + "','file.bin',2048,1,'application/octet-stream',1200,1200,0," +
                                std::to_string(internal) + ",x'0102',NULL,'')"));
    };
    insert(*second, cloudOnly, 0);
    insert(*second, inlineOnly, 1);
    insert(*first, localOnly, 0);
    const auto record = merge();
    EXPECT_EQ(record["attAddedCount"], 2);
    EXPECT_EQ(record["attachment_upload"], nlohmann::json::array({localOnly}));
    // The cloud's file is fetched; the local one is missing from the vault folder, so it is listed too.
    EXPECT_EQ(record["attachment_download"], nlohmann::json::array({cloudOnly, localOnly}));
    EXPECT_EQ(one(*first, "select length(data),hex(password) from attachment where uuid='" + cloudOnly + "'"), "0|0102")
        << "a NULL blob arrives as a zero-length blob, key material unchanged";
}

// One item edited on both devices, in different columns: with the copy both last agreed on,
// each side's change survives, in both copies, whichever edit was later.
TEST_F(Merge, ItemColumnsChangedOnEachSideBothSurvive)
{
    keepBase();
    const std::string item = std::string(" where uuid='") + kShared + "'";
    struct Case {
        const char* name;
        int localTime, cloudTime;
    } cases[] = {{"cloud later", 2000, 3000}, {"local later", 3000, 2000}, {"same second", 3000, 3000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        first.reset();
        second.reset();
        openCopies();
        ASSERT_TRUE(db::exec(first->connection(), "update item set title='Renamed',note='local note',meta_updated_at=" +
                                                      std::to_string(c.localTime) + item));
        ASSERT_TRUE(db::exec(second->connection(), "update item set favorite=1,category='cards',meta_updated_at=" +
                                                       std::to_string(c.cloudTime) + item));
        merge();
        const std::string expected = "Renamed|local note|1|cards|" + std::to_string(std::max(c.localTime, c.cloudTime));
        for (Vault* copy : {first.get(), second.get()})
            EXPECT_EQ(one(*copy, "select title,note,favorite,category,meta_updated_at from item" + item), expected);
        merge();
        EXPECT_FALSE(wroteFirst || wroteSecond);
    }
    // The same column changed on both sides: the later edit wins it.
    first.reset();
    second.reset();
    openCopies();
    ASSERT_TRUE(db::exec(first->connection(), "update item set title='Local',meta_updated_at=2000" + item));
    ASSERT_TRUE(db::exec(second->connection(), "update item set title='Cloud',favorite=1,meta_updated_at=3000" + item));
    merge();
    for (Vault* copy : {first.get(), second.get()})
        EXPECT_EQ(one(*copy, "select title,favorite from item" + item), "Cloud|1");
}

// The two copies hold one item under different item keys: a value travels decrypted with the
// source key and sealed again with the target's, in both directions.
TEST_F(Merge, ValuesAreSealedAgainForADifferentTargetKey)
{
    SecureMemory::ByteArray otherKey(Crypto::kKeyBufferLength, false);
    for (int i = 0; i < otherKey.length; ++i)
        otherKey.data[i] = static_cast<unsigned char>(0xa5 ^ i);
    const auto sealed = [&](const char* plain) {
        auto bytes =
            Crypto::encrypt(plain, static_cast<int32_t>(std::strlen(plain)), otherKey.data, otherKey.length, kShared);
        return bytes->toHex();
    };
    db::Statement keyed(second->connection(), "update item set key=? where uuid=?");
    ASSERT_TRUE(keyed.bindBlob(1, otherKey.data, otherKey.length) && keyed.bind(2, kShared) && keyed.run());
    ASSERT_TRUE(db::exec(second->connection(),
                         "update itemfield set value='" + sealed("cloud-edit") + "',history='[{\"encrypted\":true," +
                             "\"updated_at\":900,\"value\":\"" + sealed("cloud-old") + "\"}]',updated_at=3000," +
                             "value_updated_at=3000 where item_field_uid=3 and item_uuid='" + kShared + "'"));
    setPassword(*first, kShared, "local-edit", 2000);
    const auto record = merge();
    ASSERT_FALSE(record.contains("merge_error")) << record.dump();
    for (Vault* copy : {first.get(), second.get()}) {
        EXPECT_EQ(passwordOf(*copy, kShared), "cloud-edit");
        const std::string history = historyOf(*copy, kShared);
        EXPECT_NE(history.find("cloud-old"), std::string::npos) << history;
        EXPECT_NE(history.find("local-edit"), std::string::npos) << history;
    }
    const std::string where = std::string(" from itemfield where item_field_uid=3 and item_uuid='") + kShared + "'";
    EXPECT_NE(one(*first, "select value" + where), one(*second, "select value" + where))
        << "each copy keeps the value under its own key";
}

// Edits made in the same second on both sides: after one merge both copies hold the same row,
// and for a password the other value is in the history of both.
TEST_F(Merge, EditsOfTheSameSecondEndEqual)
{
    setPassword(*first, kShared, "local-edit", 3000);
    setPassword(*second, kShared, "cloud-edit", 3000);
    ASSERT_TRUE(
        db::exec(first->connection(),
                 std::string("update item set title='Local',meta_updated_at=3000 where uuid='") + kOther + "'"));
    ASSERT_TRUE(
        db::exec(second->connection(),
                 std::string("update item set title='Cloud',meta_updated_at=3000 where uuid='") + kOther + "'"));
    merge();
    EXPECT_TRUE(wroteFirst || wroteSecond);
    const std::string kept = passwordOf(*first, kShared);
    EXPECT_EQ(passwordOf(*second, kShared), kept);
    const std::string lost = kept == "local-edit" ? "cloud-edit" : "local-edit";
    for (Vault* copy : {first.get(), second.get()})
        EXPECT_NE(historyOf(*copy, kShared).find(lost), std::string::npos) << historyOf(*copy, kShared);
    const std::string title = std::string("select title from item where uuid='") + kOther + "'";
    EXPECT_EQ(one(*first, title), one(*second, title));
    merge();
    EXPECT_FALSE(wroteFirst || wroteSecond) << "the next merge finds the copies equal";
}

// The winner's row gains the loser's history even when the union is no longer than what the
// winner held (its own entries had a duplicate).
TEST_F(Merge, TheWinnerRowTakesAHistoryOfTheSameLength)
{
    setPassword(*first, kShared, "same", 3000);
    setPassword(*second, kShared, "same", 2000);
    const std::string where = std::string(" where item_field_uid=3 and item_uuid='") + kShared + "'";
    ASSERT_TRUE(db::exec(first->connection(), "update itemfield set history='[{\"encrypted\":false,\"updated_at\":10,"
                                              "\"value\":\"a\"},{\"encrypted\":false,\"updated_at\":10,\"value\":"
                                              "\"a\"}]'" +
                                                  where));
    ASSERT_TRUE(db::exec(second->connection(), "update itemfield set history='[{\"encrypted\":false,\"updated_at\":"
                                               "20,\"value\":\"b\"}]'" +
                                                   where));
    merge();
    for (Vault* copy : {first.get(), second.get()})
        EXPECT_EQ(historyOf(*copy, kShared), "a,b");
}

// A purge takes the key material of the item's attachments too, in both copies.
TEST_F(Merge, APurgeTakesTheAttachmentKeys)
{
    const std::string attachment = "44444444-4444-4444-8444-444444444444";
    for (Vault* copy : {first.get(), second.get()})
        ASSERT_TRUE(db::exec(copy->connection(),
                             "insert into attachment(uuid,item_uuid,name,size,orde,mime,updated_at,created_at,deleted,"
                             "internal,password,data,extra) values('" +
                                 attachment + "','" + kOther + "','scan.pdf',4,1,'application/pdf',1200,1200,0,1," +
                                 "x'0102',x'61626364','')"));
    ASSERT_TRUE(first->itemManager()->purgeItem(kOther));
    merge();
    for (Vault* copy : {first.get(), second.get()})
        EXPECT_EQ(one(*copy, "select deleted,length(password),length(data),name from attachment where uuid='" +
                                 attachment + "'"),
                  "1|0|0|");
}

std::mutex& logMutex()
{
    static std::mutex mutex;
    return mutex;
}
std::string& loggedText()
{
    static std::string text;
    return text;
}
void collectLogLine(const char* line)
{
    std::lock_guard<std::mutex> lock(logMutex());
    loggedText() += line;
}

// The merge's debug lines name uuids and lengths: neither an attachment's name nor the stored
// ciphertext of a secret that does not open.
TEST_F(Merge, DebugLinesCarryNoContent)
{
    const std::string ciphertext = std::string(64, 'a') + "0123456789abcdef";
    const int level = logLevel();
    setLogLevel(LogDebug);
    setLogCallback(&collectLogLine);
    const auto insert = [](Vault& v, const std::string& uuid) {
        ASSERT_TRUE(db::exec(v.connection(),
                             "insert into attachment(uuid,item_uuid,name,size,orde,mime,updated_at,created_at,deleted,"
                             "internal,password,data,extra) values('" +
                                 uuid + "','" + kShared +
                                 "','Payslip-March.pdf',2048,1,'application/pdf',1200,1200,0,0,"
                                 "x'0102',NULL,'')"));
    };
    insert(*first, "44444444-4444-4444-8444-444444444444");
    insert(*second, "55555555-5555-4555-8555-555555555555");
    const auto listed = merge();
    EXPECT_TRUE(listed.contains("attachment_upload") && listed.contains("attachment_download"));
    ASSERT_TRUE(db::exec(second->connection(), "update itemfield set updated_at=5000,history='[{\"encrypted\":true,"
                                               "\"updated_at\":10,\"value\":\"" +
                                                   ciphertext + "\"}]' where item_field_uid=3 and item_uuid='" +
                                                   kShared + "'"));
    EXPECT_EQ(merge()["real_sync_result"], 16);
    setLogCallback(nullptr);
    setLogLevel(level);
    std::lock_guard<std::mutex> lock(logMutex());
    EXPECT_NE(loggedText().find("failed to decrypt history"), std::string::npos) << "the lines were written";
    EXPECT_EQ(loggedText().find("Payslip-March"), std::string::npos) << loggedText();
    EXPECT_EQ(loggedText().find(ciphertext), std::string::npos) << loggedText();
}

// Folders, tag links, custom icons, categories, templates and share entries: a row only one copy
// has, a newer row on either side, and two edits of one second all end the same in both.
TEST_F(Merge, RecordTables)
{
    struct Table {
        const char* name;
        // {K}: key, {V}: content, {T}: time.
        const char* insert;
        const char* where;
        const char* content;
    } tables[] = {
        {"folder",
         "insert into folder(uuid,title,icon,updated_at,deleted,parent_uuid,extra) values('{K}','{V}','',{T},0,'','')",
         "uuid='{K}'", "title"},
        {"folder_items",
         "insert into folder_items(folder_uuid,item_uuid,updated_at,deleted,extra) values('{K}','i',{T},0,'{V}')",
         "folder_uuid='{K}' and item_uuid='i'", "extra"},
        {"custom_icon",
         "insert into custom_icon(uuid,data,updated_at,deleted,type,extra) values('{K}',x'01',{T},0,'{V}','')",
         "uuid='{K}'", "type"},
        {"category", "insert into category(uuid,title,icon,updated_at,deleted,extra) values('{K}','{V}','',{T},0,'')",
         "uuid='{K}'", "title"},
        {"template",
         "insert into template(uuid,title,cateogry_uuid,icon,field_json,updated_at,deleted,extra) "
         "values('{K}','t','c','','{V}',{T},0,'')",
         "uuid='{K}'", "field_json"},
        {"share_info", "insert into share_info(uuid,title,value,updated_at,deleted) values('{K}','t','{V}',{T},0)",
         "uuid='{K}'", "value"},
    };
    const auto fill = [](std::string text, const std::string& key, const std::string& value, int time) {
        for (const auto& pair : {std::make_pair(std::string("{K}"), key), std::make_pair(std::string("{V}"), value),
                                 std::make_pair(std::string("{T}"), std::to_string(time))})
            for (size_t at; (at = text.find(pair.first)) != std::string::npos;)
                text.replace(at, pair.first.size(), pair.second);
        return text;
    };
    for (const auto& t : tables) {
        SCOPED_TRACE(t.name);
        // k1 only in the cloud, k2 newer locally, k3 newer in the cloud, k4 two edits of one second.
        ASSERT_TRUE(db::exec(second->connection(), fill(t.insert, "k1", "cloud", 100)));
        ASSERT_TRUE(db::exec(first->connection(), fill(t.insert, "k2", "local", 200)));
        ASSERT_TRUE(db::exec(second->connection(), fill(t.insert, "k2", "cloud", 100)));
        ASSERT_TRUE(db::exec(first->connection(), fill(t.insert, "k3", "local", 100)));
        ASSERT_TRUE(db::exec(second->connection(), fill(t.insert, "k3", "cloud", 200)));
        ASSERT_TRUE(db::exec(first->connection(), fill(t.insert, "k4", "local", 300)));
        ASSERT_TRUE(db::exec(second->connection(), fill(t.insert, "k4", "cloud", 300)));
    }
    merge();
    for (const auto& t : tables) {
        SCOPED_TRACE(t.name);
        const auto valueOf = [&](Vault& copy, const char* key) {
            return one(
                copy, fill(std::string("select ") + t.content + ",updated_at from " + t.name + " where " + t.where, key,
                           "", 0));
        };
        for (Vault* copy : {first.get(), second.get()}) {
            EXPECT_EQ(valueOf(*copy, "k1"), "cloud|100");
            EXPECT_EQ(valueOf(*copy, "k2"), "local|200");
            EXPECT_EQ(valueOf(*copy, "k3"), "cloud|200");
        }
        EXPECT_EQ(valueOf(*first, "k4"), valueOf(*second, "k4"));
    }
    merge();
    EXPECT_FALSE(wroteFirst || wroteSecond);
}

// A merge that wrote into the local copy leaves the swapped-column repair due for
// its next open, as does one whose local commit went through before the cloud
// copy's was refused; one that wrote nothing there leaves the copy as it was.
TEST_F(Merge, TheSwapRepairIsDueAfterAMergeThatWroteIntoTheLocalCopy)
{
    const std::string swapped = std::string("update itemfield set expiry=0, excluded=1728000000 where item_uuid='") +
                                kShared + "' and item_field_uid=1";
    const std::string column =
        std::string("select excluded from itemfield where item_uuid='") + kShared + "' and item_field_uid=1";
    const struct {
        const char* name;
        bool cloudGains;
        bool refuseCloudCommit;
        bool repaired;
    } cases[] = {
        {"nothing to merge", false, false, false},
        {"the cloud copy gained an item", true, false, true},
        {"the cloud copy's commit refused after the local one's", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openCopies();
        ASSERT_TRUE(db::exec(first->connection(), swapped));
        if (c.cloudGains)
            ASSERT_TRUE(second->addItem(makeLogin(kNew, "New", "n0", 1500)));
        if (c.refuseCloudCommit) {
            // A deferred foreign key fails only at the commit.
            ASSERT_TRUE(first->addItem(makeLogin("44444444-4444-4444-8444-444444444444", "Local", "l0", 1500)));
            for (const char* sql :
                 {"PRAGMA foreign_keys=ON", "CREATE TABLE parent(id INTEGER PRIMARY KEY)",
                  "CREATE TABLE child(pid INTEGER REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED)",
                  "CREATE TEMP TRIGGER orphan AFTER INSERT ON item BEGIN INSERT INTO child VALUES(7); END"})
                ASSERT_TRUE(db::exec(second->connection(), sql)) << sql;
        }
        const auto record = mergeTwoVaults(first, second, 0, localDir.path(), false, nullptr);
        if (c.refuseCloudCommit)
            EXPECT_EQ(record["real_sync_result"], Synchronizer::kNotOpen);
        else
            EXPECT_EQ(record["local_copy_changed"], c.cloudGains);
        Vault reopened(localDir.path(), "vault", "primary");
        ASSERT_EQ(reopened.open(*key), OpenResult::Ready);
        EXPECT_EQ(one(reopened, column), c.repaired ? "0" : "1728000000");
    }
}

TEST(FieldHistory, UnionSortedOnceWithTheLosersValue)
{
    const auto entry = [](uint64_t time, const char* value) {
        auto e = std::make_unique<SyncHistoryEntry>();
        e->updatedAt = time;
        e->value = makeSecureString(value);
        return e;
    };
    std::vector<std::unique_ptr<SyncHistoryEntry>> winner, loser;
    winner.push_back(entry(10, "a"));
    winner.push_back(entry(30, "c"));
    loser.push_back(entry(10, "a"));
    loser.push_back(entry(20, "b"));
    loser.push_back(entry(20, "a"));
    const auto loserValue = entry(25, "mine");
    const auto sameAsWinner = entry(25, "now");
    const auto alreadyKept = entry(25, "b");
    const auto joined = [](const std::vector<const SyncHistoryEntry*>& list) {
        std::string text;
        for (const auto* e : list)
            text += std::to_string(e->updatedAt) + ":" + std::string(e->value->data(), e->value->size()) + " ";
        return text;
    };
    const SecureString now("now");
    EXPECT_EQ(joined(mergeFieldHistory(winner, loser, now, loserValue.get())), "10:a 20:a 20:b 25:mine 30:c ");
    EXPECT_EQ(joined(mergeFieldHistory(winner, loser, now, sameAsWinner.get())), "10:a 20:a 20:b 30:c ");
    EXPECT_EQ(joined(mergeFieldHistory(winner, loser, now, alreadyKept.get())), "10:a 20:a 20:b 30:c ");
}

} // namespace
