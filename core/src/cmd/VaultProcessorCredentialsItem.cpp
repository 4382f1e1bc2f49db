#include "cmd/VaultProcessor.h"

#include "cmd/KeyFile.h"
#include "records/Item.h"
#include "utils/Clock.h"
#include "utils/Log.h"
#include "vault/ItemManager.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <cstring>

namespace Kelvra {

namespace {

constexpr const char* kTag = "VaultProcessor";
constexpr const char* kTitlePrefix = "Kelvra Vault-";

bool sameValue(const SecureString& a, const SecureString& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

// Every live password field gets the master password; the replaced value goes
// to the front of the field's history. The uid of the last field written, or -1.
int32_t setPasswordFields(Item& item, const SecureString& password, int64_t now)
{
    int32_t last = -1;
    for (auto& field : item.fields) {
        if (field->deleted || field->type != "password" || sameValue(*field->value, password))
            continue;
        if (field->historical && !field->value->empty())
            field->addHistory(std::make_unique<FieldHistoryEntry>(std::move(field->value), now));
        field->setValue(password);
        field->updatedAt = now;
        field->valueUpdatedAt = now;
        field->changed = true;
        last = field->uid;
    }
    if (last != -1)
        item.fieldUpdatedAt = now;
    return last;
}

void markVaultPassword(Item& item, int32_t uid)
{
    if (uid == -1)
        return;
    ItemField& field = item.getFieldByUid(uid);
    if (field.isValid()) {
        field.vaultPassword = true;
        field.changed = true;
    }
}

// The part of the path after its last "/"; empty without one.
std::string fileNameOf(const std::string& path)
{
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
    auto lock = primary->lock();
    ItemManager* items = primary->isOpen() ? primary->itemManager() : nullptr;
    if (!items)
        return false;
    const auto content = keyFileData(keyFile);
    const int64_t now = currentTimeSeconds();

    auto item = items->getItem(vaultUuid);
    if (!item) {
        if (updateOnly)
            return true;
        // A new credentials item is made from the built-in password template,
        // which the template catalogue provides.
        KLOG(LogDebug, kTag) << "no password template for the credentials item of" << vaultUuid;
        return false;
    }
    std::string fileName = fileNameOf(keyFilePath);
    if (fileName.empty())
        fileName = "Vault-" + vaultName + " KeyFile";
    markVaultPassword(*item, setPasswordFields(*item, password, now));
    item->trashed = 0;
    item->archived = 0;
    item->metaUpdatedAt = now;
    if (!primary->updateItem(std::move(item)))
        return false;
    // The key file travels as the item's attachment once attachments can be
    // written; until then the item keeps the password only.
    if (content && content->length > 0) {
        KLOG(LogDebug, kTag) << "key file attachment not written for" << vaultUuid << fileName;
    }
    return true;
}

} // namespace Kelvra
