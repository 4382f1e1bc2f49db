#pragma once

#include "db/Connection.h"
#include "records/Attachment.h"
#include "utils/SecureMemory.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace Kelvra {

// The vault's attachments: rows of table attachment; up to 1024 bytes in the
// row, larger ones each in a SQLCipher file "<uuid>.kelvraattach" of its own
// in the vault folder, keyed by a raw key made for that write and kept in the
// row. A file is written under a temporary name and put in place only with
// its row, so a row never names a key that no file holds. Only lower-case
// uuids become file names. Deleting marks the row (for sync), empties its key
// and bytes and removes the file.
class AttachmentManager {
public:
    static constexpr int32_t kInlineLimit = 1024;

    // The folder path ends with "/".
    AttachmentManager(const std::string& folderPath, sqlite3* connection, const std::string& vaultUuid);

    bool createTable();
    // Fails, storing nothing, when the bytes cannot be stored.
    bool addAttachment(const Attachment& attachment, const SecureMemory::ByteArray* data);
    // Replaces every column and the bytes; the earlier file stays until the row names the new one.
    bool updateAttachment(const Attachment& attachment, const SecureMemory::ByteArray* data);
    bool updateAttachmentInfo(const Attachment& attachment);
    bool renameAttachment(const std::string& uuid, const std::string& name);
    bool deleteAttachment(const std::string& uuid);
    bool deleteAttachmentsOfItem(const std::string& itemUuid);
    bool deleteAttachmentsOfItems(const std::vector<std::string>& itemUuids);

    std::unique_ptr<Attachment> getAttachment(const std::string& uuid);
    std::vector<std::unique_ptr<Attachment>> getAttachmentsOfItem(const std::string& itemUuid);
    std::vector<std::unique_ptr<Attachment>> getAllAttachments();
    // Non-deleted attachments of items that are neither trashed nor archived.
    int32_t getAttachmentCount();
    // Item uuid to its number of non-deleted attachments; items without any are absent.
    std::map<std::string, int32_t> getAttachmentCountsForItems(const std::vector<std::string>& itemUuids);
    // Live attachments with a file of their own, of items that are not deleted.
    std::vector<std::string> getExternalAttachmentUuids();

    std::unique_ptr<SecureMemory::ByteArray> getAttachmentData(const std::string& uuid);
    // For a record read from the vault: its storage kind says where the bytes are, so the row is not read again.
    std::unique_ptr<SecureMemory::ByteArray> getAttachmentData(const Attachment& record);
    std::unique_ptr<SecureMemory::ByteArray> getInternalAttachmentData(const std::string& uuid);
    std::unique_ptr<SecureMemory::ByteArray> getExternalAttachmentData(const std::string& uuid);

    // Opens (creating when missing) the attachment file with its raw key text
    // and makes its table; false when the key does not open it.
    bool openAttachmentFile(const std::string& uuid, const SecureMemory::ByteArray& key, db::ConnectionPtr& connection);
    bool writeAttachmentFileData(const std::string& uuid, const SecureMemory::ByteArray& data, sqlite3* connection);

    int32_t getVersionForKey(const std::string& key);
    bool setVersionForKey(const std::string& key, int32_t value);
    // Deleted rows without an update time take their item's; once per vault database.
    bool fixAttachmentsWithNullUpdatedAt();

    // Empty for a uuid that may not become a file name.
    std::string attachmentFilePath(const std::string& attachmentUuid) const;
    const std::string& lastError() const { return lastError_; }

private:
    // Sets the error text and answers false for a write without uuid or data.
    bool acceptsWrite(const Attachment& attachment, const SecureMemory::ByteArray* data);
    bool openFileAt(const std::string& path, const SecureMemory::ByteArray& key, db::ConnectionPtr& connection);
    // Writes the bytes to a new file under a new key at the staging path; the key, or null.
    std::unique_ptr<SecureMemory::ByteArray> stageFile(const std::string& uuid, const SecureMemory::ByteArray& data);
    bool writeRow(const Attachment& attachment, const SecureMemory::ByteArray& data, const SecureMemory::ByteArray* key,
                  bool insert);
    void removeFilesOf(const std::vector<std::string>& itemUuids, bool& ok);

    sqlite3* connection_;
    std::string folderPath_;
    std::string lastError_;
    std::string vaultUuid_;
};

} // namespace Kelvra
