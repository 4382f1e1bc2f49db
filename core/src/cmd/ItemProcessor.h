#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Kelvra {

class Vault;
struct NativeListResult;

// Handler of the command type "item" and of the native item list. Keeps no
// state: every operation works on the command data and the vaults it is
// given, on the command thread under the command entry's mutex.
class ItemProcessor {
public:
    using Vaults = std::vector<std::shared_ptr<Vault>>;

    // The native list actions "list_native" and "search_native" over open
    // vaults; throws std::exception with the reply's text on failure.
    static NativeListResult processNativeListCommand(const std::string& action, const nlohmann::json& data,
                                                     const Vaults& vaults);

    // Item commands reached through the vault dispatcher.
    static nlohmann::json processCommand(const std::string& action, const nlohmann::json& data, const Vaults& vaults,
                                         const std::string& activeVaultUuid);

    // "move_items_to_vault" and "copy_items_to_vault": copies of the listed
    // items, with their attachments, tags, icons and web forms, stored in the
    // data's target vault; a move deletes a source only once its copy is
    // proven whole.
    static nlohmann::json processVaultItems(const std::string& action, const nlohmann::json& data);

    // The eleven actions on the items of "item_meta_list", grouped by vault.
    static nlohmann::json processMultipleItems(const std::string& action, const nlohmann::json& data);
    // The actions on one item named by "uuid" and "vault_uuid" of the data.
    static nlohmann::json processSingleItemReleatedCommands(const std::string& action, const nlohmann::json& data,
                                                            const std::string& activeVaultUuid);

    // Saves and new items of one vault (the first selected one); the caller
    // holds its lock and has checked that it is ready.
    static nlohmann::json processUpdateItem(const nlohmann::json& data, Vault& vault);
    static nlohmann::json processCreateItem(const nlohmann::json& data, Vault& vault);
    static nlohmann::json processAddItem(const nlohmann::json& data, Vault& vault);
    static nlohmann::json processCheckUpdate(const nlohmann::json& data, Vault& vault);
    static nlohmann::json processUpdateFieldsOnly(const nlohmann::json& data, Vault& vault);

    // Events after a handler changed an item; nothing for an item the vault
    // does not hold. The caller holds the vault's lock.
    static void notifyItemAdded(const std::string& itemUuid, Vault& vault);
    static void notifyItemFolderChanged(const std::string& itemUuid, Vault& vault);
    static void notifyItemChanged(const std::string& itemUuid, Vault& vault);
    // An item that left the trash.
    static void notifyItemRestored(const std::string& itemUuid, Vault& vault);
    static void notifyItemAttachmentChanged(const std::string& itemUuid, Vault& vault);
};

} // namespace Kelvra
