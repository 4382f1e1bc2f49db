#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct sqlite3;

namespace Kelvra {

// The vault's attachments: rows of table attachment, and for large ones an
// encrypted file "<uuid>.kelvraattach" in the vault folder. Deleting marks
// the row (for sync), empties its key and bytes and removes the file.
class AttachmentManager {
public:
    // The folder path ends with "/".
    AttachmentManager(const std::string& folderPath, sqlite3* connection, const std::string& vaultUuid);

    bool createTable();
    bool deleteAttachmentsOfItem(const std::string& itemUuid);
    // Non-deleted attachments of items that are neither trashed nor archived.
    int32_t getAttachmentCount();
    // Item uuid to its number of non-deleted attachments; items without any are absent.
    std::map<std::string, int32_t> getAttachmentCountsForItems(const std::vector<std::string>& itemUuids);

    std::string attachmentFilePath(const std::string& attachmentUuid) const;
    const std::string& lastError() const { return lastError_; }

private:
    std::string folderPath_;
    sqlite3* connection_;
    std::string vaultUuid_;
    std::string lastError_;
};

} // namespace Kelvra
