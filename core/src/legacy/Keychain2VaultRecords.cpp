// Folders and attachments of a former-generation database into a vault.
#include "legacy/Keychain2Vault.h"

#include "legacy/Keychain.h"
#include "legacy/LegacyAttachment.h"
#include "records/Attachment.h"
#include "records/AttachmentManager.h"
#include "records/Folder.h"
#include "records/FolderManager.h"
#include "utils/Log.h"
#include "utils/Uuid.h"
#include "utils/UuidText.h"
#include "vault/Vault.h"

#include <algorithm>
#include <cctype>

namespace Kelvra {
namespace Keychain2Vault {

namespace {

// Stores one folder, its card links and then its children, so a parent is stored before the
// folders below it. `seen` is shared by the whole walk and filled before descending: in a loop A,
// B, A the second A returns at once.
void convertFolderOnce(const LegacyFolder& legacy, Keychain& keychain, Vault& vault, std::set<std::string>& seen)
{
    if (!seen.insert(legacy.uuid).second)
        return;
    {
        // The block ends the lock before the recursion; otherwise every level of child folders
        // would ask for it while its parent still held it.
        auto guard = vault.lock();
        FolderManager* folders = vault.folderManager();
        if (!folders)
            return;
        const Folder folder(legacy.uuid, legacy.title, legacy.parentUuid, legacy.icon, legacy.updatedAt, false);
        // A folder that could not be stored does not stop the walk: its links and child folders
        // are still tried, and each failure is logged on its own.
        if (!folders->addFolder(folder)) {
            KLOG(LogDebug, "Keychain2Vault") << "folder not stored:" << folders->lastError();
        }
        for (const auto& cardUuid : keychain.getFolderCardUuids(legacy.uuid)) {
            if (!folders->addItemToFolder(cardUuid, legacy.uuid, -1)) {
                KLOG(LogDebug, "Keychain2Vault") << "folder link not stored:" << folders->lastError();
            }
        }
    }
    for (const auto& child : keychain.getChildFolders(legacy.uuid))
        convertFolderOnce(*child, keychain, vault, seen);
}

// Attachment uuids name files: only the lower-case form may. A uuid of any
// other shape gets a fresh one; nothing else points at an attachment's uuid.
std::string attachmentUuid(const std::string& uuid)
{
    std::string lower = uuid;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // A uuid in capitals is kept in its lower-case form, while a text such as "photo-1" is
    // replaced by a new uuid.
    return isLowerCaseUuid(lower) ? lower : newUuidString();
}

} // namespace

void convertFolderTree(const LegacyFolder& folder, Keychain& keychain, Vault& vault)
{
    // Starts empty for each call, so the guard against loops covers one top-level folder and
    // everything below it.
    std::set<std::string> seen;
    convertFolderOnce(folder, keychain, vault, seen);
}

// Stores what it can: an attachment that is skipped or refused is logged and not counted, and the
// rest go on. Without an attachment manager the result is 0.
std::size_t convertAttachments(std::vector<std::unique_ptr<LegacyAttachment>>& attachments,
                               const std::set<std::string>& itemUuids, Vault& vault)
{
    std::size_t stored = 0;
    auto guard = vault.lock();
    AttachmentManager* manager = vault.attachmentManager();
    if (!manager)
        return stored;
    for (const auto& legacy : attachments) {
        // Covers two cases, an attachment without data and one whose card was not converted, and
        // must come before the data pointer is handed on.
        if (!legacy->data || itemUuids.count(legacy->cardUuid) == 0) {
            KLOG(LogDebug, "Keychain2Vault") << "attachment of a card that is no item skipped";
            continue;
        }
        // The former file has one timestamp, which fills both time arguments. The bytes stay owned
        // by the list; addAttachment is only lent a pointer to them.
        const Attachment attachment(attachmentUuid(legacy->uuid), legacy->cardUuid, legacy->filename, legacy->size,
                                    legacy->kind, legacy->timestamp, legacy->timestamp, 0, legacy->order,
                                    Attachment::Unknown);
        if (!manager->addAttachment(attachment, legacy->data.get())) {
            KLOG(LogDebug, "Keychain2Vault") << "attachment not stored:" << manager->lastError();
            continue;
        }
        ++stored;
    }
    return stored;
}

} // namespace Keychain2Vault
} // namespace Kelvra
