/*
 * Routes a command to the code that answers it and turns the reply into compact JSON text.
 * processCommand checks the application state, matches a few actions by name whatever their type,
 * hands some families to their own handlers, and only then resolves the vault uuid to vaults for
 * the remaining types. An earlier match hides a later one, so the order of the branches is part of
 * the behaviour. The active vault is separate state under its own mutex: item commands receive it,
 * but it does not select the vaults here.
 */
#include "cmd/VaultProcessor.h"

#include "cmd/AttachmentProcessor.h"
#include "cmd/AuditCommands.h"
#include "cmd/CommandTexts.h"
#include "cmd/FolderProcessor.h"
#include "cmd/IconProcessor.h"
#include "cmd/ItemProcessor.h"
#include "cmd/TemplateProcessor.h"
#include "codec/ErrorResult.h"
#include "codec/Parser.h"
#include "notify/NotificationManager.h"
#include "notify/ScheduleSync.h"
#include "strength/PasswordStrengthEstimator.h"
#include "strength/StrengthEstimate.h"
#include "utils/Config.h"
#include "utils/FormatString.h"
#include "utils/JsonText.h"
#include "utils/Log.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <set>

namespace Kelvra {

namespace {

constexpr const char* kTag = "VaultProcessor";

// Families whose commands need the application open.
const std::set<std::string> kOpenOnlyTypes = {"item",      "folder",   "attachment", "sharing",
                                              "generator", "template", "icon"};
// Families that act on the selected vault or vaults.
const std::set<std::string> kVaultTypes = {"item", "folder", "template", "icon", "vault"};

std::string textOr(const nlohmann::json& data, const char* key, const std::string& fallback)
{
    // Checking the type first matters because get<std::string>() throws on a value that is not a
    // string. A missing key, a null or a number gives the fallback instead.
    const auto it = data.find(key);
    return it != data.end() && it->is_string() ? it->get<std::string>() : fallback;
}

} // namespace

VaultProcessor& VaultProcessor::instance()
{
    // Created on first use and never deleted, so references stay valid while other static objects
    // are destroyed at exit.
    static VaultProcessor* processor = new VaultProcessor();
    return *processor;
}

std::string VaultProcessor::activeVault() const
{
    std::lock_guard<std::mutex> lock(activeVaultMutex_);
    return activeVault_;
}

void VaultProcessor::setActiveVault(const std::string& vaultUuid)
{
    std::lock_guard<std::mutex> lock(activeVaultMutex_);
    activeVault_ = vaultUuid;
}

std::vector<std::shared_ptr<Vault>> VaultProcessor::getActiveVaults() const
{
    // Works on a copy, so activeVaultMutex_ is already released when VaultManager is called.
    const std::string active = activeVault();
    KLOG(LogDebug, kTag) << "acive vault uuid" << active;
    std::vector<std::shared_ptr<Vault>> vaults;
    auto& manager = VaultManager::instance();
    if (active == "all") {
        // Duplicates are found by object address, so a vault listed twice is returned once, at its
        // first position.
        std::set<const Vault*> seen;
        for (const auto& vault : manager.getOpenVaults())
            if (vault && vault->isOpen() && seen.insert(vault.get()).second)
                vaults.push_back(vault);
        return vaults;
    }
    // A single uuid gives one vault, or an empty list when it is unknown or closed; callers must
    // handle the empty list.
    auto vault = manager.getVault(active);
    if (vault && vault->isOpen())
        vaults.push_back(std::move(vault));
    return vaults;
}

std::string VaultProcessor::processCommand(const std::string& action, const std::string& type,
                                           const std::string& vaultUuid, const nlohmann::json& data)
{
    const int current = state();
    // Before configuration the only action let through is "config".
    if (current == StateNotConfigured && action != "config")
        return compactJson(makeErrorResult(CommandText::kNotConfigured, ErrorCode::kNotConfigured));
    // Only StateOpen passes, so a locked application refuses these types even if its databases
    // stay open: an "item" command in state 4 gets the kNotOpened text followed by "4". Types
    // outside the set, such as "master" or "backup", go on to their handlers.
    if (current != StateOpen && kOpenOnlyTypes.count(type))
        return compactJson(makeErrorResult(CommandText::kNotOpened + std::to_string(current), ErrorCode::kFailed));

    if (action == "config")
        return compactJson(configure(data));
    if (action == "update_rootpath")
        return compactJson(updateRootPath(textOr(data, "old_path", ""), textOr(data, "new_path", "")));
    if (action == "change_rootpath")
        return compactJson(changeRootPath(textOr(data, "new_path", "")));
    if (action == "update_config")
        return compactJson(updateConfig(data));
    if (action == "get_all_vaults")
        return compactJson(getAllVaults());

    if (type == "master")
        return compactJson(processMasterCommand(action, data));
    if (type == "generator" || type == "sharing")
        return compactJson(processPrimaryVaultCommand(action, type, data));
    if (type == "backup")
        return compactJson(processBackupCommand(action, data, vaultUuid));
    if (type == "audit")
        return compactJson(AuditCommands::process(action, data));
    if (type == "attachment")
        return compactJson(AttachmentProcessor::processCommand(action, data));
    if (!kVaultTypes.count(type))
        return compactJson(makeUnknownActionResult(action, type));

    auto& manager = VaultManager::instance();
    std::vector<std::shared_ptr<Vault>> vaults;
    // For "all" the primary vault comes first, then the open secondary vaults. Code below that
    // takes vaults.front() relies on this order.
    if (vaultUuid == "all") {
        if (auto primary = manager.getPrimaryVault())
            vaults.push_back(std::move(primary));
        for (const auto& secondary : manager.getSecondaryVaults())
            if (secondary->isOpen())
                vaults.push_back(secondary);
    } else {
        // A named vault must exist and be open, otherwise the command ends here and no handler
        // sees it.
        auto vault = manager.getVault(vaultUuid);
        if (!vault || !vault->isOpen())
            return compactJson(makeErrorResult(CommandText::kVaultNotOpened, ErrorCode::kFailed));
        vaults.push_back(std::move(vault));
    }
    // Matched before the types, so these two actions run over the whole selection for any type in
    // kVaultTypes.
    if (action == "empty_trash" || action == "vacuum_database")
        return compactJson(runOverVaults(action, vaultUuid, vaults));
    if (type == "template")
        return compactJson(TemplateProcessor::processCommand(action, data, vaults));
    // Acts on one vault only: with "all" that is the primary vault, if there is one, and null
    // stands for an empty selection.
    if (type == "vault")
        return compactJson(processVaultRelatedCommand(action, data, vaults.empty() ? nullptr : vaults.front()));
    // Must stay ahead of the general item branch, which would otherwise take these two actions.
    // The handler gets no vault list, yet the command's own vault uuid still had to pass the
    // selection above.
    if (type == "item" && (action == "move_items_to_vault" || action == "copy_items_to_vault"))
        return compactJson(ItemProcessor::processVaultItems(action, data));
    if (type == "item")
        return compactJson(ItemProcessor::processCommand(action, data, vaults, activeVault()));
    if (type == "folder")
        return compactJson(FolderProcessor::processCommand(action, data, vaults));
    if (type == "icon")
        return compactJson(IconProcessor::processCommand(action, data, vaults));
    return compactJson(makeUnknownActionResult(action, type));
}

nlohmann::json VaultProcessor::runOverVaults(const std::string& action, const std::string& vaultUuid,
                                             const std::vector<std::shared_ptr<Vault>>& vaults)
{
    const bool emptying = action == "empty_trash";
    // Stays true when there is nothing to process, so an empty selection counts as success.
    bool result = true;
    for (const auto& vault : vaults) {
        if (!emptying && !vault->isOpen())
            continue;
        // After the first failure the remaining vaults are neither emptied nor compacted. With
        // three vaults and a failure in the second, the first keeps its change, the third is left
        // alone and the reply is false.
        if (result) {
            // The lock lasts for this block only and is released before a sync is scheduled.
            auto lock = vault->lock();
            result = emptying ? vault->emptyTrash() : vault->compactDatabase();
        }
        scheduleSyncForVault(vault->getUUID());
    }
    // Sent once per command with the uuid as received, so "all" gives one reload rather than one
    // for each vault. Compacting sends none.
    if (emptying && result)
        NotificationManager::instance().notify("reload", "master", "", vaultUuid);
    return {{"success", result}};
}

nlohmann::json VaultProcessor::configure(const nlohmann::json& data)
{
    const int current = state();
    // Configuration is accepted once per run state: any state but StateNotConfigured is refused,
    // with its number in the message.
    if (current != StateNotConfigured)
        return makeErrorResult(formatString("App is already configured. Curren State: %d", current),
                               ErrorCode::kFailed);
    // When init fails, the primary vault's state is not loaded and the error goes straight back.
    if (!Config::getInstance().init(data))
        return makeErrorResult(CommandText::kConfigFailed, ErrorCode::kNotConfigured);
    return loadPrimaryVaultState();
}

nlohmann::json VaultProcessor::updateConfig(const nlohmann::json& data)
{
    // The count stays 0 when there is no open primary vault; the update goes ahead all the same.
    int items = 0;
    auto primary = VaultManager::instance().getPrimaryVault();
    if (primary && primary->isOpen()) {
        // Held just for the count, so Config::update runs without the vault's lock.
        auto lock = primary->lock();
        items = primary->getItemsCount();
    }
    return {{"success", Config::getInstance().update(data, items)}};
}

nlohmann::json VaultProcessor::getAllVaults()
{
    nlohmann::json vaults = VaultManager::instance().getOpenVaultsInfo();
    // Keeps "vaults" an array in the reply whatever the manager returned, and lets empty() below
    // mean that no vault is open.
    if (!vaults.is_array())
        vaults = nlohmann::json::array();
    return {{"success", !vaults.empty()}, {"vaults", vaults}};
}

nlohmann::json VaultProcessor::getMasterPasswordStrength()
{
    auto primary = VaultManager::instance().getPrimaryVault();
    if (!primary || !primary->isOpen())
        return makeErrorResult(CommandText::kPrimaryNotOpened, ErrorCode::kFailed);
    std::unique_ptr<SecureString> password;
    {
        // The lock covers only the fetch. The password is then owned here, so the estimate runs
        // without blocking the vault.
        auto lock = primary->lock();
        password = primary->getVaultInfoPassword(Vault::kPrimaryUuid);
    }
    if (!password)
        return makeErrorResult("Can't process master password", ErrorCode::kFailed);
    const auto estimate = PasswordStrengthEstimator::estimate(*password, {}, true);
    if (!estimate)
        return makeErrorResult("Can't process master password", ErrorCode::kFailed);
    return {{"strength", Parser::strengthEstimateToJSON(*estimate)}, {"success", true}};
}

} // namespace Kelvra
