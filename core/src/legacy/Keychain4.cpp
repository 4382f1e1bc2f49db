/*
 * Reads former-generation files that are plain SQLite databases with encrypted card records.
 * Opening reads the Identity row, proves the password against it and leaves behind the cipher that
 * getCard later decrypts with, so a reader is handed out only once its cipher is ready. Folder and
 * card lists need no decryption and go through the base class helpers.
 */
#include "legacy/Keychain4.h"

#include "db/Statement.h"
#include "utils/Crypto.h"
#include "utils/Log.h"

#include <openssl/crypto.h>
#include <sqlcipher/sqlite3.h>

#include <cstring>

namespace Kelvra {

std::unique_ptr<Keychain4> Keychain4::open(const std::string& path, const SecureString& password)
{
    std::unique_ptr<Keychain4> reader(new Keychain4());
    std::string error;
    reader->connection_ = db::openConnection(path, &error, false);
    if (!reader->connection_) {
        KLOG(LogDebug, "Keychain4") << "Unable to open Keychain4 file." << path;
        return nullptr;
    }
    KLOG(LogDebug, "Keychain4") << "SQLite database of Keychain4 fileopened.";
    db::Statement s(reader->connection_.get(), "SELECT * from Identity where ID=1");
    if (!s) {
        KLOG(LogDebug, "Keychain4") << "Prepare faild to open Keychain4 file." << path;
    }
    // The columns are read by position below, so a row with fewer than six is refused before
    // column 5 is touched.
    if (!s || s.step() != db::Statement::Step::Row || s.columnCount() < 6) {
        KLOG(LogDebug, "Keychain4") << "Identity row not found in Keychain4 file.";
        return nullptr;
    }
    const std::int32_t version = s.integer(1);
    const std::string signature = s.text(2);
    // Copied, as are the three parts below, because SQLite's blob pointers do not outlive the
    // statement's reset.
    auto hash = SecureMemory::copyBytes(s.blob(4), s.bytes(4), true);
    const int infoLength = s.bytes(5);
    if (signature != kSignature || version == 1 || version > 4 || infoLength < kInfoLength || !s.blob(5)) {
        KLOG(LogDebug, "Keychain4") << "unknown error in opening keychain 4 file" << path;
        return nullptr;
    }
    // The 48 bytes required above split into three parts of 16: check bytes at 0, iv at 16, salt
    // at 32. Anything longer is ignored.
    reader->check_ = SecureMemory::copyBytes(s.blob(5), 16, true);
    reader->iv_ = SecureMemory::copyBytes(s.blob(5) + 16, 16, true);
    reader->salt_ = SecureMemory::copyBytes(s.blob(5) + 32, 16, true);
    reader->version_ = version;
    s.reset();
    if (!reader->checkPassword(password, *hash)) {
        KLOG(LogDebug, "Keychain4") << "Password mismatch in opening in Keychain4 file.";
        KLOG(LogDebug, "Keychain4") << "unknown error in opening keychain 4 file" << path;
        return nullptr;
    }
    reader->opened_ = true;
    // Runs only after the password has been proven, since it changes the file itself.
    if (version == 3)
        reader->upgradeFolderIcons();
    return reader;
}

// Encrypts the 16 check bytes with a cipher made from the password, salt and iv, and compares the
// SHA-256 of the result with the stored hash, so no card has to be decrypted. The cipher stays in
// the reader for getCard; after a mismatch open() drops the reader with it.
bool Keychain4::checkPassword(const SecureString& password, const SecureMemory::ByteArray& hash)
{
    cipher_ = std::make_unique<LegacyCipher>(password, salt_->data, iv_->data, version_);
    auto sealed = cipher_->encrypt(check_->data, 16);
    if (!sealed || sealed->empty())
        return false;
    auto digest = Crypto::sha256(sealed->data, sealed->length, true);
    // Equal lengths must be established first, because CRYPTO_memcmp reads the same number of
    // bytes from both sides.
    if (!digest || digest->empty() || hash.empty() || hash.length != digest->length)
        return false;
    return CRYPTO_memcmp(digest->data, hash.data, static_cast<size_t>(hash.length)) == 0;
}

// Adds the IconID column that readChildFolders selects; without it that query cannot be prepared
// and no folders are listed. Failure does not stop the opening: on a file upgraded earlier the
// column exists, SQLite refuses the statement and only the log tells.
void Keychain4::upgradeFolderIcons()
{
    const char* sql = "alter table Folders add column IconID INTEGER default 1008;";
    db::Statement s(connection_.get(), sql);
    if (!s) {
        KLOG(LogDebug, "Keychain4") << "Error while preparing query of upgrading folder table with icon id."
                                    << s.errorText();
        return;
    }
    if (!s.run()) {
        lastError_ = s.errorText();
        KLOG(LogDebug, "Keychain4") << "Error executing query of upgrading folder table with icon id." << lastError_;
    }
}

// Null means that the query failed or no row has the uuid. A row whose record is empty or cannot
// be decrypted still gives a card, without the record's content, so a non-null result does not
// prove that the record was read.
std::unique_ptr<LegacyCard> Keychain4::getCard(const std::string& uuid)
{
    db::Statement s(connection_.get(), "SELECT * FROM Cards WHERE UUID = ?;");
    if (!s) {
        KLOG(LogDebug, "Keychain4") << "Error while preparing query of getting field history of an itemfrom database."
                                    << s.errorText();
        return nullptr;
    }
    s.bind(1, uuid);
    std::unique_ptr<LegacyCard> card;
    while (s.step() == db::Statement::Step::Row) {
        card = std::make_unique<LegacyCard>();
        if (s.columnCount() <= 6 || s.text(1).empty())
            continue;
        card->trashed = false;
        card->deleted = false;
        if (s.bytes(6) > 0) {
            auto plain = cipher_->decrypt(s.blob(6), s.bytes(6));
            if (plain)
                card->readRecord(*plain);
        }
    }
    return card;
}

// Plain files are known by a folder table named "folder" as well as
// "Folders" (the one the Version 3 upgrade alters): whichever the file has.
std::string Keychain4::folderTable()
{
    // Compares the whole name without regard to case: "FOLDER" matches, "Folders" does not.
    // Returning "folder" works for either spelling because SQLite table names ignore case.
    db::Statement s(connection_.get(), "select name from sqlite_master where type='table' and name=? collate nocase");
    if (s && s.bind(1, std::string("folder")) && s.step() == db::Statement::Step::Row)
        return "folder";
    return "Folders";
}

std::vector<std::unique_ptr<LegacyFolder>> Keychain4::getChildFolders(const std::string& parentUuid)
{
    return readChildFolders("Keychain4", folderTable(), parentUuid);
}

std::vector<std::string> Keychain4::getFolderCardUuids(const std::string& folderUuid)
{
    // Refused here, unlike in getChildFolders, where an empty uuid means the top level.
    if (folderUuid.empty()) {
        lastError_ = "UUID can not be empty.";
        return {};
    }
    return readUuids("Keychain4", "select UUID from Folder_cards where FolderUUID=? and Trashed=0", &folderUuid, false,
                     "Error while preparing query of get child item uuids from database.");
}

} // namespace Kelvra
