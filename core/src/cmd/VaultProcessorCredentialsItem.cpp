/*
 * Keeps the master password and key file of a vault as one item in the primary vault, stored under
 * that vault's own uuid so that a later save finds the same item again. saveKeyFileAsItem holds
 * the primary vault's lock throughout: it updates the item or builds it from a template, then
 * exchanges the key file attachment. The item is written first, so a false result does not mean
 * that nothing changed: the password may be stored while the attachment step failed.
 */
#include "cmd/VaultProcessor.h"

#include "cmd/KeyFile.h"
#include "records/Attachment.h"
#include "records/AttachmentManager.h"
#include "records/Item.h"
#include "records/Template.h"
#include "records/TemplateCatalog.h"
#include "utils/Clock.h"
#include "utils/Log.h"
#include "utils/Uuid.h"
#include "vault/ItemManager.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <cstring>

namespace Kelvra {

namespace {

constexpr const char* kTag = "VaultProcessor";
// A vault named "Work" gets the item title "Kelvra Vault-Work".
constexpr const char* kTitlePrefix = "Kelvra Vault-";
constexpr const char* kPasswordTemplate = "password.default";

bool sameValue(const SecureString& a, const SecureString& b)
{
    // The sizes are compared first, so memcmp never reads past the end of the shorter value.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

// Every live password field gets the master password; the replaced value goes
// to the front of the field's history. The uid of the last field written, or -1.
int32_t setPasswordFields(Item& item, const SecureString& password, int64_t now)
{
    // Stays -1 when no field needed the password, for example when the item already holds it;
    // markVaultPassword takes that as nothing to do.
    int32_t last = -1;
    for (auto& field : item.fields) {
        // Skipping an equal value keeps a repeated save from adding a history entry or moving the
        // timestamps. The value is dereferenced, so a live password field must have one, even if
        // it is empty.
        if (field->deleted || field->type != "password" || sameValue(*field->value, password))
            continue;
        if (field->historical && !field->value->empty())
            field->addHistory(std::make_unique<FieldHistoryEntry>(std::move(field->value), now));
        // Must follow the history step: the old value may have been moved out of the field, which
        // is not readable until it is set again.
        field->setValue(password);
        field->updatedAt = now;
        field->valueUpdatedAt = now;
        field->changed = true;
        // With two password fields written, uid 4 and then uid 9, the result is 9, and only that
        // field gets marked.
        last = field->uid;
    }
    if (last != -1)
        item.fieldUpdatedAt = now;
    return last;
}

void markVaultPassword(Item& item, int32_t uid)
{
    // The marks of an earlier save stay as they are when no field was written this time.
    if (uid == -1)
        return;
    ItemField& field = item.getFieldByUid(uid);
    if (field.isValid()) {
        field.vaultPassword = true;
        field.changed = true;
    }
}

// The key file becomes the item's only attachment. The new one is stored
// before the old ones go, so a failed write never leaves the item without
// the key file it held.
bool replaceKeyFileAttachment(Vault& primary, const std::string& itemUuid, const SecureMemory::ByteArray* content,
                              const std::string& fileName, int64_t now)
{
    AttachmentManager& attachments = *primary.attachmentManager();
    // Listed before the new attachment is added; taken later, the list would contain the new one
    // and the loop below would delete it too.
    const auto previous = attachments.getAttachmentsOfItem(itemUuid);
    // Without content nothing is added, but the old attachments still go, so a vault that no
    // longer has a key file ends up with none here.
    if (content && content->length > 0) {
        const Attachment record(newUuidString(), itemUuid, fileName, content->length, "text/plain", now, now, 0, 1,
                                Attachment::Unknown);
        if (!attachments.addAttachment(record, content)) {
            KLOG(LogDebug, kTag) << "key file attachment not written for" << itemUuid << attachments.lastError();
            return false;
        }
    }
    // The delete call stands left of the "&&", so one failed deletion does not stop the rest from
    // being tried; it only turns the result false.
    bool ok = true;
    for (const auto& old : previous)
        ok = attachments.deleteAttachment(old->uuid) && ok;
    primary.markDirty(DirtyAttachments, true);
    return ok;
}

// The part of the path after its last "/"; empty without one.
std::string fileNameOf(const std::string& path)
{
    // "/home/me/my.key" gives "my.key"; both "my.key" and "keys/" give an empty name, and the
    // caller then picks another.
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(slash + 1);
}

} // namespace

bool VaultProcessor::saveKeyFileAsItem(const SecureString& password, const SecureMemory::ByteArray* keyFile,
                                       const std::string& vaultName, const std::string& vaultUuid,
                                       const std::string& keyFilePath, bool updateOnly)
{
    auto primary = VaultManager::instance().getPrimaryVault();
    if (!primary)
        return false;
    // Taken before isOpen() is asked, so a closing that uses the same lock, as lockClosed does,
    // cannot fall between the check and the use of the managers.
    auto lock = primary->lock();
    ItemManager* items = primary->isOpen() ? primary->itemManager() : nullptr;
    AttachmentManager* attachments = primary->isOpen() ? primary->attachmentManager() : nullptr;
    if (!items || !attachments)
        return false;
    const auto content = keyFileData(keyFile);
    const int64_t now = currentTimeSeconds();

    std::string fileName = fileNameOf(keyFilePath);
    auto item = items->getItem(vaultUuid);
    if (item) {
        // The name comes from the path, else from the attachment already there, else from the
        // vault name: "Vault-Work KeyFile".
        if (fileName.empty()) {
            const auto existing = attachments->getAttachmentsOfItem(vaultUuid);
            if (!existing.empty())
                fileName = existing.front()->name;
        }
        markVaultPassword(*item, setPasswordFields(*item, password, now));
        // A save brings the item back from the trash or the archive.
        item->trashed = 0;
        item->archived = 0;
        item->metaUpdatedAt = now;
        if (!primary->updateItem(std::move(item)))
            return false;
    } else {
        // An update with no item to update counts as success, and the key file is not stored
        // either.
        if (updateOnly)
            return true;
        const auto passwordTemplate = TemplateCatalog::instance().getTemplate(kPasswordTemplate);
        if (!passwordTemplate) {
            KLOG(LogDebug, kTag) << "no template for the credentials item of" << vaultUuid;
            return false;
        }
        // The item takes the vault's uuid as its own, which is what the getItem lookup above
        // relies on.
        auto created = std::make_unique<Item>(*passwordTemplate, vaultUuid, Vault::kPrimaryUuid);
        created->clearFieldLabels();
        created->setTitle(kTitlePrefix + vaultName);
        markVaultPassword(*created, setPasswordFields(*created, password, now));
        created->trashed = 0;
        // An earlier, deleted credentials item still holds the uuid.
        items->purgeItem(vaultUuid);
        if (!primary->addItem(std::move(created)))
            return false;
    }
    if (fileName.empty())
        fileName = "Vault-" + vaultName + " KeyFile";
    return replaceKeyFileAttachment(*primary, vaultUuid, content.get(), fileName, now);
}

} // namespace Kelvra
