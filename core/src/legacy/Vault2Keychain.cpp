/*
 * Exports a vault into a new Zezezado5 file created with the password the vault holds for its own
 * UUID. Each item becomes a legacy card, then favorites, folders, attachments and password history
 * follow. The vault is locked while the password is fetched and again for the whole copy, but not
 * while the file is created in between. Success is judged by comparing the cards the file reports
 * with those handed to it.
 */
#include "legacy/Vault2Keychain.h"

#include "legacy/LegacyCard.h"
#include "legacy/Zezezado5.h"
#include "records/FolderManager.h"
#include "records/Item.h"
#include "records/LegacyIconMap.h"
#include "utils/Clock.h"
#include "utils/Log.h"
#include "vault/ItemManager.h"
#include "vault/PasswordGenerator.h"
#include "vault/Vault.h"

#include <algorithm>

namespace Kelvra {
namespace Vault2Keychain {

std::unique_ptr<LegacyCard> cardFromItem(const Item& item)
{
    const SecureString* note = item.getNote();
    auto card =
        std::make_unique<LegacyCard>(item.uuid, item.metaUpdatedAt, legacyIconId(item.icon.file), item.title,
                                     note ? std::string(note->c_str(), note->size()) : std::string(), item.templateType,
                                     item.trashed != 0, item.deleted != 0, item.category, item.subtitle);
    for (const auto& field : item.fields) {
        auto out = std::make_unique<LegacyCardField>();
        out->uid = field->uid;
        out->label = field->label;
        out->value = std::make_unique<SecureString>(*field->value);
        out->type = field->type;
        // The item times a field and its value separately, but the card has one time, so the later
        // wins: 100 and 250 give 250.
        out->updateTime = std::max(field->updatedAt, field->valueUpdatedAt);
        out->sensitive = field->sensitive != 0;
        out->deleted = field->deleted != 0;
        card->fields.push_back(std::move(out));
    }
    return card;
}

// Pass a newly created file: cards already in it would upset the final count.
bool writeVault(Vault& vault, Zezezado5& file)
{
    auto guard = vault.lock();
    ItemManager* items = vault.itemManager();
    if (!items)
        return false;
    std::size_t written = 0;
    std::vector<std::string> favorites;
    for (const auto& uuid : items->getAllItemUUIDs()) {
        auto item = items->getItem(uuid);
        // An item that cannot be loaded is skipped without being counted, so it does not turn the
        // result false.
        if (!item)
            continue;
        file.addCard(cardFromItem(*item).get());
        ++written;
        if (item->favorite)
            favorites.push_back(uuid);
    }
    file.addFavorites(favorites);
    if (FolderManager* folders = vault.folderManager()) {
        for (const auto& folder : folders->getChildFolders("", ""))
            writeFolderTree(*folder, vault, file);
    }
    writeAttachments(vault, file);
    if (PasswordGenerator* generator = vault.passwordGenerator()) {
        for (const auto& record : generator->getPasswordHistory())
            file.addPasswordHistory(*record);
    }
    // Ten cards handed over and nine reported give false. Folders, attachments and history do not
    // affect the result.
    return file.getCardUuids().size() == written;
}

bool exportAsZezezado5(const std::shared_ptr<Vault>& vault, const std::string& path)
{
    if (!vault)
        return false;
    std::unique_ptr<SecureString> password;
    {
        auto guard = vault->lock();
        password = vault->getVaultInfoPassword(vault->getUUID());
    }
    if (!password)
        return false;
    auto file = Zezezado5::create(path, *password);
    if (!file)
        return false;
    // The result is kept until after close(), so the file is closed on failure too; it is not
    // removed here.
    const bool result = writeVault(*vault, *file);
    file->close();
    return result;
}

} // namespace Vault2Keychain
} // namespace Kelvra
