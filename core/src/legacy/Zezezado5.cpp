/*
 * Opens, creates and reads a card database with two layers of encryption: SQLCipher covers the
 * whole file, and cipher_ encrypts the Data blobs of cards and pool entries once more. Both open()
 * and create() go through keyAndProbe(), then set version_ and call makeCipher(), which has to
 * happen before a card is read or anything is encrypted. create() stores the cipher's inputs in
 * the Identity row, and open() reads them back to build the same cipher. The readers share
 * connection_ and turn rows into records.
 */
#include "legacy/Zezezado5.h"

#include "db/Statement.h"
#include "legacy/LegacyConfig.h"
#include "utils/Log.h"
#include "utils/Random.h"
#include "utils/Uuid.h"

#include <sqlcipher/sqlite3.h>

#include <cstring>

namespace Kelvra {

namespace {

// The schema, which readers and writers rely on by column name and, in getAttachments(), by column
// order. UNIQUE makes a second row with the same UUID fail in Cards, Folders and Attachment, as it
// does for CardUUID in Favorites and UID in Pool. Folder_Cards has no such rule, so
// addCardToFolder() looks for an existing link itself.
const char* const kTables[] = {
    "CREATE TABLE IF NOT EXISTS Identity (ID INTEGER PRIMARY KEY AUTOINCREMENT CHECK(ID==1), Version INTEGER, "
    "Signature TEXT, Sync_UUID TEXT, Hash TEXT, Info BLOB);",
    "CREATE TABLE IF NOT EXISTS Cards (ID INTEGER PRIMARY KEY AUTOINCREMENT,Title VARCHAR,SubTitle VARCHAR,Type "
    "VARCHAR,Category VARCHAR,IconID INTEGER,CustomIconId VARCHAR,UpdateTime INTEGER, UUID TEXT UNIQUE NOT NULL, "
    "Urls TEXT,FormFields TEXT, Data BLOB, Trashed INTEGER,Deleted INTEGER);",
    "CREATE TABLE IF NOT EXISTS Folders (ID INTEGER PRIMARY KEY AUTOINCREMENT,Title VARCHAR,IconID INTEGER, "
    "UpdateTime INTEGER, UUID VARCHAR UNIQUE NOT NULL, Parent VARCHAR, Trashed INTEGER);",
    "CREATE TABLE IF NOT EXISTS Folder_Cards (ID INTEGER PRIMARY KEY AUTOINCREMENT,FolderUUID VARCHAR NOT NULL, "
    "CardUUID VARCHAR NOT NULL, UpdateTime INTEGER, Trashed INTEGER);",
    "CREATE TABLE IF NOT EXISTS Favorites (ID INTEGER PRIMARY KEY AUTOINCREMENT,CardUUID VARCHAR UNIQUE NOT "
    "NULL,UpdateTime INTEGER, Trashed INTEGER);",
    "CREATE TABLE IF NOT EXISTS Attachment (ID INTEGER PRIMARY KEY AUTOINCREMENT,UUID TEXT UNIQUE,CardUUID "
    "TEXT,MetaData TEXT,Data BLOB,Trashed integer,Timestamp integer)",
    "CREATE TABLE IF NOT EXISTS Pool (UID INTEGER UNIQUE NOT NULL,Data BLOB)",
    "CREATE TABLE IF NOT EXISTS Password_History (ID INTEGER PRIMARY KEY AUTOINCREMENT,Password text,Timestamp "
    "INTEGER,Domain text)",
};

} // namespace

// Opens the connection, sets the key and cipher settings, then reads once to prove that they fit.
// The order is fixed: key first, settings next, first read last, because SQLCipher derives the key
// with the settings in force at the first page access.
std::unique_ptr<Zezezado5> Zezezado5::keyAndProbe(const std::string& path, const SecureString& password, bool create)
{
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<Zezezado5> file(new Zezezado5());
    std::string error;
    file->connection_ = db::openConnection(path, &error, create);
    if (!file->connection_)
        return nullptr;
    sqlite3* connection = file->connection_.get();
    // SQLITE_OK does not mean the password is right: SQLCipher only stores the key here, and a
    // wrong one shows up at the first read below.
    if (sqlite3_key(connection, password.data(), static_cast<int>(password.size())) != SQLITE_OK) {
        KLOG(LogDebug, "Zezezado5") << "error in opening Zezezado5 sqlcipher database:" << db::errorText(connection);
        return nullptr;
    }
    if (db::exec(connection, "PRAGMA cipher_compatibility = 3;", &error)) {
        KLOG(LogDebug, "Zezezado5") << "Operating in compatiblity mode. Is error: " << error;
    } else {
        KLOG(LogDebug, "Zezezado5") << "error in Operating in compatiblity mode. Error: " << error;
    }
    // Has to follow cipher_compatibility, which sets the iteration count to its own default and
    // would overwrite this value.
    if (!db::exec(connection, "PRAGMA kdf_iter = '24000';", &error)) {
        KLOG(LogDebug, "Zezezado5") << "error in niteration is:" << error;
    }
    // The real password check. Reading the schema forces the first page to be decrypted, which
    // fails for a wrong key or a file that is no database. A newly created, empty file passes with
    // a count of 0.
    if (!db::exec(connection, "SELECT count(*) FROM sqlite_master;", &error)) {
        KLOG(LogDebug, "Zezezado5") << "error in opening Zezezado5 sqlcipher database:" << error;
        return nullptr;
    }
    KLOG(LogDebug, "Zezezado5") << "SQLCipher database of Zezezado5 fileopened.";
    return file;
}

// Passes two windows of info to the cipher, starting at bytes 32 and 16; the first 16 bytes are
// not passed on. version_ goes in as well, so callers set it beforehand.
void Zezezado5::makeCipher(const SecureString& cardKey, const std::uint8_t* info)
{
    cipher_ = std::make_unique<LegacyCipher>(cardKey, info + 32, info + 16, version_);
}

// Reads the Identity row and rebuilds the card cipher from it. Without that row the file is
// refused, even when the password was right.
std::unique_ptr<Zezezado5> Zezezado5::open(const std::string& path, const SecureString& password)
{
    auto file = keyAndProbe(path, password, false);
    if (!file)
        return nullptr;
    db::Statement s(file->connection_.get(), "SELECT Version,Signature,Hash,Info from Identity where ID=1");
    if (!s || s.step() != db::Statement::Step::Row)
        return nullptr;
    const std::int32_t version = s.integer(0);
    // Versions up to kVersion are accepted: a file of version 4 opens and one of version 6 does
    // not. The length check protects makeCipher(), which reads at fixed offsets into the blob.
    if (s.text(1) != kSignature || version > kVersion || s.bytes(3) < kInfoLength || !s.blob(3))
        return nullptr;
    auto cardKey = s.bytes(2) > 0 ? std::make_unique<SecureString>(reinterpret_cast<const char*>(s.blob(2)),
                                                                   static_cast<size_t>(s.bytes(2)))
                                  : makeSecureString(nullptr);
    // SQLite's column pointers become invalid once the statement is reset, so the key text and
    // info are taken before that.
    auto info = SecureMemory::copyBytes(s.blob(3), kInfoLength, true);
    s.reset();
    file->version_ = version;
    file->opened_ = true;
    file->makeCipher(*cardKey, info->data);
    return file;
}

// IF NOT EXISTS lets this run on a file that already has the tables. A statement that fails is
// logged and the remaining ones still run.
void Zezezado5::createTables()
{
    for (const char* sql : kTables) {
        std::string error;
        if (!db::exec(connection_.get(), sql, &error)) {
            KLOG(LogDebug, "ItemManager") << "Error creating item table." << error << sql;
        }
    }
}

std::unique_ptr<Zezezado5> Zezezado5::create(const std::string& path, const SecureString& password)
{
    auto file = keyAndProbe(path, password, true);
    if (!file)
        return nullptr;
    file->createTables();
    const std::string syncUuid = newUuidString();
    // Fresh random bytes for each file, so two exports with the same card-key text still get
    // different cipher inputs.
    auto info = randomBytes(kInfoLength);
    if (!info || info->length != kInfoLength)
        return nullptr;
    const std::string cardKeyText = LegacyConfig::cardKeyText();
    auto cardKey = makeSecureString(cardKeyText.c_str());
    file->version_ = kVersion;
    file->makeCipher(*cardKey, info->data);
    db::Statement s(file->connection_.get(),
                    "INSERT INTO Identity (ID, Version, Signature,Sync_UUID,Hash,Info) VALUES(?,?,?,?,?,?);");
    if (!s) {
        KLOG(LogDebug, "Zezezado5") << "create zezezado5 prepare Error %s" << s.errorText();
    } else {
        s.bind(1, 1);
        s.bind(2, kVersion);
        s.bind(3, std::string(kSignature));
        s.bind(4, syncUuid);
        // Hash holds the card-key text itself, not a digest. open() feeds Hash and Info to
        // makeCipher(), so both must be stored exactly as used above.
        s.bind(5, cardKeyText);
        s.bindBlob(6, info->data, info->length);
        if (!s.run()) {
            KLOG(LogDebug, "Zezezado5") << "create zezezado5 Error %s" << s.errorText();
        }
    }
    // Stores the file's password as pool entry 1, encrypted with cipher_, so this must come after
    // makeCipher().
    file->addPoolEntry(1, password);
    return file;
}

// Null when no row has this UUID. If Data is empty or cannot be decrypted, the card still comes
// back, with only category, subtitle and the two flags filled from the plain columns.
std::unique_ptr<LegacyCard> Zezezado5::getCard(const std::string& uuid)
{
    db::Statement s(connection_.get(),
                    "SELECT Category,SubTitle,Trashed,Deleted,Data,FormFields FROM Cards WHERE UUID = ?;");
    if (!s) {
        KLOG(LogDebug, "Zezezado5") << "Error while preparing query of getting field history of an itemfrom database."
                                    << s.errorText();
        return nullptr;
    }
    s.bind(1, uuid);
    std::unique_ptr<LegacyCard> card;
    // UUID is UNIQUE, so the loop runs at most once.
    while (s.step() == db::Statement::Step::Row) {
        card = std::make_unique<LegacyCard>();
        card->category = s.text(0);
        card->subtitle = s.text(1);
        card->trashed = s.integer(2) != 0;
        card->deleted = s.integer(3) != 0;
        if (s.bytes(4) > 0) {
            auto plain = cipher_->decrypt(s.blob(4), s.bytes(4));
            if (plain && !plain->empty()) {
                card->readJson(plain.get());
                // Form fields are added to a card whose JSON was decrypted, after readJson();
                // without that JSON they are ignored.
                const std::string formFields = s.text(5);
                if (!formFields.empty())
                    card->readFormData(formFields);
            }
        }
    }
    return card;
}

std::vector<std::string> Zezezado5::getFavoriteUuids()
{
    return readUuids("Zezezado5", "select CardUUID from Favorites where Trashed=0", nullptr, false,
                     "Error while preparing query of getting favorite uuids from database.");
}

std::vector<std::unique_ptr<LegacyFolder>> Zezezado5::getChildFolders(const std::string& parentUuid)
{
    return readChildFolders("Zezezado5", "Folders", parentUuid);
}

std::vector<std::string> Zezezado5::getFolderCardUuids(const std::string& folderUuid)
{
    if (folderUuid.empty()) {
        lastError_ = "UUID can not be empty.";
        return {};
    }
    // The table is created as Folder_Cards; SQLite compares table names without regard to case, so
    // this spelling finds it.
    return readUuids("Zezezado5", "select CardUUID from Folder_cards where FolderUUID=? and Trashed=0", &folderUuid,
                     true, "Error while preparing query of get child item uuids from database.");
}

std::vector<std::unique_ptr<LegacyAttachment>> Zezezado5::getAttachments()
{
    std::vector<std::unique_ptr<LegacyAttachment>> list;
    // With select * the indexes below follow the order in kTables: 1 UUID, 2 CardUUID, 3 MetaData,
    // 4 Data, 6 Timestamp. A column inserted in the middle of that table would shift them.
    db::Statement s(connection_.get(), "select * from Attachment where Trashed=0");
    if (!s) {
        KLOG(LogDebug, "Zezezado5") << "Error while preparing query of get attachments from database." << s.errorText();
        return list;
    }
    while (s.step() == db::Statement::Step::Row) {
        // Attachments without bytes are left out, including those for which addAttachment() stored
        // NULL.
        if (s.bytes(4) <= 0 || !s.blob(4))
            continue;
        list.push_back(std::make_unique<LegacyAttachment>(s.text(1), s.text(2), s.text(3), s.integer64(6),
                                                          SecureMemory::copyBytes(s.blob(4), s.bytes(4), true)));
    }
    return list;
}

std::vector<std::unique_ptr<PasswordHistoryRecord>> Zezezado5::getPasswordHistory()
{
    std::vector<std::unique_ptr<PasswordHistoryRecord>> list;
    db::Statement s(connection_.get(),
                    "select Password,Timestamp,Domain from Password_History order by Timestamp desc");
    if (!s) {
        KLOG(LogDebug, "Zezezado5") << "Error while preparing query of get history_password from database."
                                    << s.errorText();
        return list;
    }
    while (s.step() == db::Statement::Step::Row) {
        auto record = std::make_unique<PasswordHistoryRecord>();
        // The table has no UUID column, so each read makes up a new one; the same row gets a
        // different uuid next time.
        record->uuid = newUuidString();
        record->password = s.bytes(0) > 0 ? std::make_unique<SecureString>(reinterpret_cast<const char*>(s.blob(0)),
                                                                           static_cast<size_t>(s.bytes(0)))
                                          : makeSecureString(nullptr);
        record->createdAt = s.integer(1);
        record->domain = s.text(2);
        list.push_back(std::move(record));
    }
    return list;
}

} // namespace Kelvra
