// Rows of an exported former-generation file.
#include "legacy/Zezezado5.h"

#include "db/Statement.h"
#include "utils/Clock.h"
#include "utils/Log.h"

namespace Kelvra {

// Encrypts the card's JSON into Data and repeats some of its fields in plain columns. Encryption
// comes before the insert, so a card that cannot be encoded leaves no row behind. Needs cipher_,
// which open() and create() set up.
void Zezezado5::addCard(const LegacyCard* card)
{
    if (!card) {
        KLOG(LogDebug, "Zezezado5") << "addCard"
                                    << "card is null";
        return;
    }
    KLOG(LogDebug, "Zezezado5") << "addCard"
                                << "uuid:" << card->uuid;
    auto json = card->toJson();
    auto data = json ? cipher_->encrypt(json->data, json->length) : nullptr;
    if (!data) {
        KLOG(LogDebug, "Zezezado5") << "addCard"
                                    << "encrypted data is null";
        return;
    }
    // Urls and FormFields come last in this column list, unlike in the table, so their values are
    // bound at 12 and 13. Any change to the list must be matched in the bind numbers, which start
    // at 1.
    db::Statement s(connection_.get(),
                    "INSERT INTO Cards(Title,SubTitle,Type,Category,IconID,CustomIconId,UpdateTime,UUID,Data,Trashed,"
                    "Deleted,Urls,FormFields) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?);");
    if (!s) {
        KLOG(LogDebug, "Zezezado5") << "prepare err %s" << s.errorText();
        return;
    }
    s.bind(1, card->title);
    s.bind(2, card->subtitle);
    s.bind(3, card->templateType);
    s.bind(4, card->category);
    s.bind(5, card->iconId);
    s.bind(6, std::string());
    s.bind(7, card->updateTime);
    s.bind(8, card->uuid);
    s.bindBlob(9, data->data, data->length);
    s.bind(10, card->trashed ? 1 : 0);
    s.bind(11, card->deleted ? 1 : 0);
    // Urls receives the single value of firstUrlDomain(), not the card's full addresses; those
    // would have to be in the encrypted JSON.
    s.bind(12, card->firstUrlDomain());
    // Kept outside the encrypted JSON; getCard() hands this text back to readFormData().
    s.bind(13, card->formDataText());
    // A UUID already in Cards breaks the UNIQUE rule here: the failure is logged and the earlier
    // row stays as it was.
    if (!s.run()) {
        KLOG(LogDebug, "Zezezado5") << "Error  in adding card to database" << s.errorText();
    }
}

// Stores the bytes without the extra cipher_ layer that cards get, so only SQLCipher's encryption
// of the file covers them.
void Zezezado5::addAttachment(const LegacyAttachment& attachment)
{
    db::Statement s(connection_.get(),
                    "insert into Attachment(UUID,CardUUID,MetaData,Data,Trashed,Timestamp) VALUES(?,?,?,?,?,?);");
    if (!s) {
        KLOG(LogDebug, "Zezezado5") << "add addAttachment prepare Error %s" << s.errorText();
        return;
    }
    s.bind(1, attachment.uuid);
    s.bind(2, attachment.cardUuid);
    s.bind(3, attachment.metadataJson());
    // Missing and empty data both become NULL. The row with its metadata exists, but
    // getAttachments() passes over it.
    if (attachment.data && !attachment.data->empty())
        s.bindBlob(4, attachment.data->data, attachment.data->length);
    else
        s.bindNull(4);
    // Trashed must be 0, since getAttachments() selects on it.
    s.bind(5, 0);
    s.bind(6, attachment.timestamp);
    if (!s.run()) {
        KLOG(LogDebug, "Zezezado5") << "add addAttachment Error %s" << s.errorText();
    }
}

// Returns false when the insert fails, for instance because the UUID is already in Folders. The
// parent is stored as plain text with no foreign key, so its row need not exist yet.
bool Zezezado5::addFolder(const LegacyFolder& folder)
{
    db::Statement s(connection_.get(),
                    "INSERT INTO Folders(Title,IconID,UpdateTime,UUID,Parent,Trashed) VALUES(?,?,?,?,?,?);");
    if (!s) {
        KLOG(LogDebug, "FolderManager") << "Error while preparing query of adding folder." << s.errorText();
        return false;
    }
    s.bind(1, folder.title);
    s.bind(2, folder.icon);
    s.bind(3, static_cast<std::int64_t>(folder.updatedAt));
    s.bind(4, folder.uuid);
    s.bind(5, folder.parentUuid);
    // The table has no Deleted column; the folder's deleted flag goes into Trashed.
    s.bind(6, folder.deleted);
    if (!s.run()) {
        KLOG(LogDebug, "FolderManager") << "Error executing query of adding folder." << s.errorText();
        return false;
    }
    return true;
}

// Keeps one row per folder and card by looking before writing. Linking card c1 to folder f1
// inserts a row; linking them again finds it, sets the new time and clears Trashed, which also
// revives a link that had been trashed.
bool Zezezado5::addCardToFolder(const std::string& cardUuid, const std::string& folderUuid, std::int64_t time)
{
    if (cardUuid.empty()) {
        lastError_ = "ITEM UUID can not be empty.";
        return false;
    }
    if (folderUuid.empty()) {
        lastError_ = "Folder UUID can not be empty.";
        return false;
    }
    // The inner block ends the lookup statement before the write begins.
    bool linked = false;
    {
        db::Statement find(connection_.get(),
                           "select FolderUUID,CardUUID from Folder_Cards where FolderUUID=? and CardUUID = ?");
        if (find && find.bind(1, folderUuid) && find.bind(2, cardUuid))
            linked = find.step() == db::Statement::Step::Row;
    }
    // The two statements take their values in different orders: time, card, folder for the update,
    // and folder, card, time, trashed for the insert. The binds below must follow the same choice.
    db::Statement s(connection_.get(),
                    linked ? "update Folder_Cards set UpdateTime=?,Trashed=0 where CardUUID = ? and FolderUUID = ?"
                           : "INSERT INTO Folder_Cards(FolderUUID,CardUUID,UpdateTime, Trashed) VALUES(?,?,?,?);");
    if (!s) {
        KLOG(LogDebug, "FolderManager") << "Error while preparing query of adding item to folder." << s.errorText();
        return false;
    }
    if (linked) {
        s.bind(1, time);
        s.bind(2, cardUuid);
        s.bind(3, folderUuid);
    } else {
        s.bind(1, folderUuid);
        s.bind(2, cardUuid);
        s.bind(3, time);
        s.bind(4, 0);
    }
    if (!s.run()) {
        KLOG(LogDebug, "FolderManager") << "Error executing query of adding item to folder." << s.errorText();
        return false;
    }
    return true;
}

bool Zezezado5::addPasswordHistory(const PasswordHistoryRecord& record)
{
    db::Statement s(connection_.get(), "INSERT INTO Password_History (Password,Timestamp,Domain) VALUES(?,?,?)");
    if (!s) {
        KLOG(LogDebug, "PasswordGenerator")
            << "Error while preparing query of adding password history." << s.errorText();
        return false;
    }
    // The length is passed along with the pointer, so the text is not cut at an embedded zero
    // byte. A record without a password is stored as empty text.
    if (record.password)
        s.bind(1, record.password->c_str(), static_cast<int>(record.password->size()));
    else
        s.bind(1, std::string());
    s.bind(2, record.createdAt);
    s.bind(3, record.domain);
    if (!s.run()) {
        KLOG(LogDebug, "PasswordGenerator")
            << "Error executing query of adding password history. Query Result:" << s.errorText();
        return false;
    }
    return true;
}

// Puts the inserts into one transaction, so SQLite commits them together instead of once per row.
// BEGIN fails if a transaction is already open on this connection, and then nothing is written.
bool Zezezado5::addFavorites(const std::vector<std::string>& cardUuids)
{
    if (!db::exec(connection_.get(), "BEGIN TRANSACTION"))
        return false;
    bool done = true;
    // A uuid already in Favorites breaks the UNIQUE rule and fails only its own insert. The loop
    // carries on, and COMMIT keeps the rows that went in.
    for (const auto& uuid : cardUuids) {
        db::Statement s(connection_.get(), "INSERT INTO Favorites(CardUUID,UpdateTime,Trashed) VALUES(?,?,?);");
        if (!s) {
            KLOG(LogDebug, "FolderManager") << "Error while preparing query of adding favorites." << s.errorText();
            done = false;
            continue;
        }
        s.bind(1, uuid);
        s.bind(2, currentTimeSeconds());
        s.bind(3, 0);
        done = s.run();
        if (!done) {
            KLOG(LogDebug, "FolderManager") << "Error executing query of adding favorites." << s.errorText();
        }
    }
    return db::exec(connection_.get(), "COMMIT") && done;
}

// Encrypts the text with cipher_ and stores it under the given number. False before makeCipher()
// has run, when encryption fails, or when the number is taken: create() uses 1, so a second entry
// 1 is refused.
bool Zezezado5::addPoolEntry(std::int32_t number, const SecureString& text)
{
    auto data = cipher_ ? cipher_->encrypt(text.data(), static_cast<std::int32_t>(text.size())) : nullptr;
    db::Statement s(connection_.get(), "insert into Pool(UID,Data)VALUES(?,?)");
    if (!s || !data)
        return false;
    s.bind(1, number);
    s.bindBlob(2, data->data, data->length);
    return s.run();
}

} // namespace Kelvra
