// The commands of type "common" (sign-in link and account of a cloud service) and the check of
// the master password of a downloaded cloud copy.
#include "sync/CloudCommands.h"

#include "notify/NotificationManager.h"
#include "notify/ServiceHooks.h"
#include "records/Item.h"
#include "records/ItemField.h"
#include "sync/CloudCommandProcessor.h"
#include "sync/CloudManager.h"
#include "sync/SyncManager.h"
#include "sync/SyncMergeTask.h"
#include "sync/SyncUtils.h"
#include "utils/Clock.h"
#include "utils/FormatString.h"
#include "utils/JsonText.h"
#include "utils/Log.h"
#include "vault/ItemManager.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <nlohmann/json.hpp>

namespace Kelvra {

namespace {

constexpr const char* kTag = "CloudCommandProcessor";
// The error code for a cloud copy that did not open, whether the password or the key file was at
// fault.
constexpr int kWrongPassword = -989;

using Json = nlohmann::json;
using Processor = CloudCommandProcessor;

// The cloud id of a "common" command, or a reply that stops it.
bool cloudIdOf(const Json& data, int& type, Json& reply)
{
    // An id of 4 sets `type` to 4, while the text "4" is refused because it is not a JSON number.
    // On refusal `type` is left alone and the caller returns `reply` as it stands.
    const auto found = data.find("cloud_id");
    if (found == data.end() || !found->is_number()) {
        reply = {{"success", false}, {"error", "Remote id not found in data."}};
        return false;
    }
    type = found->get<int>();
    return true;
}

// The item of the primary vault that keeps another vault's master password holds the password
// that vault now opens with.
void updateVaultPasswordItem(const std::string& vaultUuid, const SecureString& password)
{
    auto primary = VaultManager::instance().getPrimaryVault();
    if (!primary)
        return;
    auto lock = primary->lock();
    ItemManager* items = primary->itemManager();
    if (!items)
        return;
    // The item is filed under the UUID of the vault whose password it keeps, so that UUID serves
    // as the item id.
    auto item = items->getItem(vaultUuid);
    if (!item)
        return;
    ItemField& field = item->getFirstFieldOfType("password");
    // An equal password ends here, so that no timestamp moves and no change is announced.
    if (!field.isValid() || (field.value && *field.value == password))
        return;
    // One reading of the clock serves the field and both item timestamps, so they agree.
    const int64_t now = currentTimeSeconds();
    item->updateFieldValue(password, field.uid, now);
    field.vaultPassword = true;
    field.changed = true;
    item->metaUpdatedAt = now;
    item->fieldUpdatedAt = now;
    // `field` refers into the item and must not be used after this move. The hook runs only once
    // the update has succeeded.
    if (primary->updateItem(std::move(item)))
        callHook(serviceHooks().notifyItemChanged, "notifyItemChanged", vaultUuid, *primary);
}

// The local vault takes the password of the cloud copy.
bool adoptCloudPassword(Vault& local, Vault& cloud, const SecureString& password,
                        const SecureMemory::ByteArray* keyFile)
{
    auto lock = local.lock();
    const bool changed = local.changePassword(password, std::string(), keyFile, -1);
    local.setPasswordChangeMeta(cloud.meta().last_password_changed_time, cloud.meta().last_password_changing_device);
    if (!local.isPrimary()) {
        auto key = local.getVaultInfoKey(local.getUUID());
        auto primary = VaultManager::instance().getPrimaryVault();
        if (key && primary) {
            // Taken second, while the local vault's lock is still held. Code that needs both locks
            // has to keep this order, or two threads could wait for each other.
            auto primaryLock = primary->lock();
            primary->addVaultInfo(local.getUUID(), password, *key, keyFile);
        }
    }
    if (changed) {
        // The primary vault's details go under the fixed key "primary_vault", those of another
        // vault under its own UUID.
        const Json info =
            local.isPrimary() ? Json{{"primary_vault", local.getInfo()}} : Json{{local.getUUID(), local.getInfo()}};
        NotificationManager::instance().notify("vault_mp_changed", "vault", compactJson(info), local.getUUID());
    }
    return changed;
}

// The cloud copy takes the local vault's password; the password it took, or none.
std::unique_ptr<SecureString> giveCloudLocalPassword(Vault& local, Vault& cloud)
{
    std::unique_ptr<SecureString> password;
    std::unique_ptr<SecureMemory::ByteArray> keyFile;
    {
        // The lock covers only the reading of the stored password and key file; it is released
        // before the cloud copy is re-keyed, which needs nothing more from the local vault.
        auto lock = local.lock();
        password = local.getVaultInfoPassword(local.getUUID());
        keyFile = local.getVaultInfoKeyfile(local.getUUID());
    }
    // Null stands for both a missing stored password and a failed re-keying. The caller treats
    // them alike and reports no success.
    if (!password || !cloud.changePassword(*password, std::string(), keyFile.get(), -1))
        return nullptr;
    return password;
}

} // namespace

// Opens the cloud copy with the entered password, then brings both copies to one password and
// restarts the merge. The command mutex is held throughout, so this never overlaps a handler that
// dispatch runs under it, and such a handler must not call this method. Failures come back as a
// reply with "error", "error_code" and "success" false.
std::string CloudCommandProcessor::validateCloudMasterPassword(const std::string& command, const SecureString& password)
{
    std::lock_guard<std::mutex> lock(commandMutex_);
    Json reply = Json::object();
    std::string error;
    // Stays -1 unless the key file reader reports its own code or the cloud copy fails to open.
    int code = -1;
    try {
        const Json parsed = Json::parse(command);
        // Missing or null data counts as an empty object, which selects the primary vault below.
        // Other values must be objects: with "data": [1] the throw ends in the reply "Exception
        // occur.[1] is not an object".
        const Json data = parsed.contains("data") && !parsed["data"].is_null() ? parsed["data"] : Json::object();
        if (!data.is_object())
            throw std::runtime_error(data.dump() + " is not an object");
        const std::string vaultUuid = data.contains("vault_uuid") && data["vault_uuid"].is_string()
                                          ? data["vault_uuid"].get<std::string>()
                                          : std::string(Vault::kPrimaryUuid);
        if (!parsed.contains("action")) {
            error = formatString("Input must include -%s- and -%s- keys.", "action", "type");
        } else if (parsed["action"] != "validate_master_password") {
            // Another action must not re-key vaults.
            error = "This will only validate master password of selected cloud.";
        } else if (auto manager = getSyncManager(vaultUuid); !manager) {
            error = formatString("SyncManager not found for vault uuid. %s", vaultUuid.c_str());
        } else {
            std::unique_ptr<SecureMemory::ByteArray> keyFile;
            if (data.contains("keyfile") && !data["keyfile"].is_null()) {
                int readCode = 0;
                const auto& reader = serviceHooks().readKeyFileFromData;
                if (reader)
                    keyFile = reader(data, readCode);
                else
                    logMissingHook("readKeyFileFromData");
                if (readCode != 0) {
                    // Not final yet: the cloud copy is still tried without a key file. If it opens
                    // and the vault exists locally, this error is cleared; if it does not open,
                    // the wrong-password error replaces it.
                    error = "Error in Keyfile.";
                    code = readCode;
                    keyFile.reset();
                }
            }
            CloudManager* cloudManager = manager->cloudManager();
            // A key file without content is passed as none, here and when the local vault is
            // re-keyed.
            CloudCopy cloud = openCloudCopy(cloudManager->syncFolder(), cloudManager->getRemoteName(), password,
                                            keyFile && keyFile->length > 0 ? keyFile.get() : nullptr);
            KLOG(LogDebug, kTag) << "cloud vault validation result " << cloud.openResult;
            auto local = VaultManager::instance().getVault(vaultUuid);
            if (!cloud.vault || !cloud.vault->isOpen()) {
                error = "Either the master password or the Key File is incorrect. Please try again.";
                code = kWrongPassword;
            } else if (local) {
                error.clear();
                // The command may say which side holds the newer password; otherwise the two
                // vaults are compared. A flag that is not a boolean throws and becomes an error
                // reply.
                const bool cloudLatest = data.contains("cloud_password_latest")
                                             ? data["cloud_password_latest"].get<bool>()
                                             : isCloudPasswordLatest(*local, *cloud.vault);
                bool changed = false;
                // The password both copies open with from now on.
                std::unique_ptr<SecureString> kept;
                // Suppose the cloud copy opened with P2 while the local vault stores P1. If the
                // cloud is the latest, the local vault moves to P2 and `kept` is P2. If not, the
                // cloud copy moves to P1 and `kept` is P1, although the user typed P2.
                if (cloudLatest) {
                    changed = adoptCloudPassword(*local, *cloud.vault, password,
                                                 keyFile && keyFile->length > 0 ? keyFile.get() : nullptr);
                    kept = std::make_unique<SecureString>(password);
                } else {
                    kept = giveCloudLocalPassword(*local, *cloud.vault);
                    changed = kept != nullptr;
                    // The re-keyed copy must reach the remote even when the vault itself is clean.
                    if (changed)
                        manager->setCloudCopyRekeyed();
                }
                reply["success"] = changed;
                if (changed) {
                    // The primary vault is left out because the item to update describes another
                    // vault's password.
                    if (!local->isPrimary())
                        updateVaultPasswordItem(vaultUuid, *kept);
                    // Closed first, so that this handle on the cloud copy is no longer open when
                    // the merge begins.
                    cloud.vault->close();
                    KLOG(LogDebug, kTag) << "password mismatch resolved,resuming sync operation.";
                    manager->startMerge();
                }
            }
        }
    } catch (const std::exception& e) {
        error = std::string("Exception occur.") + e.what();
    }
    // Comes last so that an error overrides a success noted earlier, for instance when starting
    // the merge throws after the passwords were already brought together.
    if (!error.empty()) {
        reply["error"] = error;
        reply["error_code"] = code;
        reply["success"] = false;
    }
    return compactJson(reply);
}

// These handlers run under the command mutex, so other commands that need it wait until an account
// lookup has returned.
void installAccountCommands(CloudCommandProcessor& processor)
{
    processor.setHandler("common", "get_auth_url", [](Processor&, const Json& data) {
        Json reply;
        int type = 0;
        if (!cloudIdOf(data, type, reply))
            return reply;
        return Json{{"auth_url", SyncUtils::getAuthLinkForRemoteID(type, data)}, {"success", true}};
    });
    processor.setHandler("common", "get_user_info", [](Processor&, const Json& data) {
        Json reply;
        int type = 0;
        if (!cloudIdOf(data, type, reply))
            return reply;
        // The lookup answers with JSON text, which is parsed because handlers return values. Text
        // that does not parse throws, and processCommand makes an error reply of it.
        return Json::parse(SyncUtils::getUserInformationForRemoteID(type, compactJson(data)));
    });
    // Reached for a "common" action without a handler of its own. The id is checked first, so an
    // unknown action without "cloud_id" is answered with the complaint about the id.
    processor.setUnlistedHandler("common", [](Processor&, const Json& data) {
        Json reply;
        int type = 0;
        if (!cloudIdOf(data, type, reply))
            return reply;
        return Processor::errorReply("Unknown action.", -1);
    });
}

} // namespace Kelvra
