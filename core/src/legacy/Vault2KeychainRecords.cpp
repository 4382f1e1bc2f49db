// Folders, their item links and attachments of a vault into a former-generation file.
#include "legacy/Vault2Keychain.h"

#include "legacy/LegacyAttachment.h"
#include "legacy/Zezezado5.h"
#include "records/Attachment.h"
#include "records/AttachmentManager.h"
#include "records/Folder.h"
#include "records/FolderManager.h"
#include "utils/Clock.h"
#include "utils/Log.h"
#include "vault/Vault.h"

#include <set>

namespace Kelvra {
namespace Vault2Keychain {

namespace {

// Writes the folder row first, then its item links, then recurses, so a parent's row goes in ahead
// of its children's. The seen set also ends the recursion: if A holds B and B leads back to A, the
// second visit to A fails the insert and returns.
void writeFolderOnce(const Folder& folder, FolderManager& folders, Zezezado5& file, std::set<std::string>& seen)
{
    if (!seen.insert(folder.uuid).second)
        return;
    LegacyFolder row;
    row.uuid = folder.uuid;
    row.title = folder.title;
    row.icon = folder.icon;
    row.parentUuid = folder.parentUuid;
    row.updatedAt = static_cast<std::int32_t>(folder.updatedAt);
    row.deleted = folder.deleted ? 1 : 0;
    file.addFolder(row);
    // Links carry the time of the export, not the time the item was put in the folder.
    for (const auto& itemUuid : folders.getChildItemUuids(folder.uuid))
        file.addCardToFolder(itemUuid, folder.uuid, currentTimeSeconds());
    for (const auto& child : folders.getChildFolders(folder.uuid, ""))
        writeFolderOnce(*child, folders, file, seen);
}

} // namespace

void writeFolderTree(const Folder& folder, Vault& vault, Zezezado5& file)
{
    auto guard = vault.lock();
    FolderManager* folders = vault.folderManager();
    if (!folders)
        return;
    // The set lives for one call. A folder reached by two calls is tried twice, and the UNIQUE
    // UUID column of Folders refuses the second row.
    std::set<std::string> seen;
    writeFolderOnce(folder, *folders, file, seen);
}

std::size_t writeAttachments(Vault& vault, Zezezado5& file)
{
    auto guard = vault.lock();
    AttachmentManager* manager = vault.attachmentManager();
    if (!manager)
        return 0;
    std::size_t written = 0;
    for (const auto& attachment : manager->getAllAttachments()) {
        auto data = manager->getAttachmentData(*attachment);
        // One unreadable attachment is left out of the file and the count; the loop goes on with
        // the rest.
        if (!data) {
            KLOG(LogDebug, "Vault2Keychain") << "attachment without readable bytes skipped:" << manager->lastError();
            continue;
        }
        // The bytes are moved into row, so data must not be used after this line.
        const LegacyAttachment row(attachment->uuid, attachment->itemUuid, attachment->name, attachment->size,
                                   attachment->mime, attachment->updatedAt, std::move(data), attachment->orde);
        file.addAttachment(row);
        ++written;
    }
    return written;
}

} // namespace Vault2Keychain
} // namespace Kelvra
