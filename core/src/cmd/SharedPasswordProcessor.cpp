/*
 * Lists, adds and deletes the share passphrases kept in the primary vault's settings.
 * processCommand rejects unknown actions, tests the vault and takes its lock; the handlers run
 * under that lock. A change that succeeds is followed by markChanged, which is what gets it
 * written and synced.
 */
#include "cmd/SharedPasswordProcessor.h"

#include "codec/ErrorResult.h"
#include "notify/ScheduleSync.h"
#include "utils/ProtectedText.h"
#include "vault/Vault.h"
#include "vault/VaultSettings.h"

#include <nlohmann/json.hpp>

namespace Kelvra {

namespace {

// Called under the vault's lock and only after the settings accepted the change, so a failed
// command leaves no dirty mark and starts no sync.
void markChanged(Vault& vault)
{
    vault.markDirty(DirtySharedPasswords, true);
    scheduleSyncForVault(vault.getUUID());
}

nlohmann::json addSharedPassword(Vault& vault, const nlohmann::json& data)
{
    const auto title = data.find("title");
    if (title == data.end() || !title->is_string())
        return makeErrorResult("title in data is null or is not a string.", ErrorCode::kFailed);
    const auto value = data.find("value");
    if (value == data.end() || !value->is_string())
        return makeErrorResult("value in data is null or is not a string.", ErrorCode::kFailed);
    // A text that does not open is refused rather than kept as an empty passphrase.
    const auto passphrase = openProtectedText(value->get<std::string>());
    // The && keeps a null passphrase from being dereferenced; the command then answers success
    // false without touching the settings.
    const bool ok = passphrase && vault.vaultSettings()->addSharedPassword(title->get<std::string>(), *passphrase);
    if (ok)
        markChanged(vault);
    return {{"success", ok}};
}

nlohmann::json deleteSharedPasswords(Vault& vault, const nlohmann::json& data)
{
    // A missing or non-array "list" gives no error of its own: the vector simply stays empty.
    std::vector<std::string> uuids;
    const auto list = data.find("list");
    if (list != data.end() && list->is_array())
        for (const auto& uuid : *list)
            uuids.push_back(uuid.get<std::string>()); // a non-text element throws: the exception reply
    const bool ok = vault.vaultSettings()->removeSharedPasswords(uuids);
    if (ok)
        markChanged(vault);
    return {{"success", ok}};
}

} // namespace

nlohmann::json SharedPasswordProcessor::processCommand(const std::string& action, const nlohmann::json& data,
                                                       const std::shared_ptr<Vault>& primary)
{
    const bool known = action == "get_shared_pwd" || action == "delete_shared_pwd" || action == "add_shared_pwd";
    // An unknown action gets an empty object, not an error result. This comes before the vault
    // tests, so the answer is the same whether or not the vault is open.
    if (!known)
        return nlohmann::json::object();
    if (!primary || !primary->isOpen())
        return makeErrorResult("Primary Vault is not opened.", ErrorCode::kFailed);
    auto lock = primary->lock();
    // Tested again under the lock, because the vault may have been closed after the open test
    // above.
    if (!primary->vaultSettings())
        return makeErrorResult("Primary Vault is not opened.", ErrorCode::kFailed);
    if (action == "get_shared_pwd")
        return {{"list", primary->vaultSettings()->getAllSharedPasswords()}, {"success", true}};
    if (action == "delete_shared_pwd")
        return deleteSharedPasswords(*primary, data);
    // Only "add_shared_pwd" can get here. A new action needs an entry in the known test above as
    // well as its own branch before this line.
    return addSharedPassword(*primary, data);
}

} // namespace Kelvra
