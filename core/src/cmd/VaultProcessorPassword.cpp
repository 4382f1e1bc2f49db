/*
 * Changes the password, key file and iteration count of a vault and remembers its hint. The input
 * is checked before anything is altered, then the vault is re-keyed under its own lock. For a
 * vault other than the primary one, the new credentials are then written to the primary vault,
 * which keeps them for it. The reload event and the sync are started only after a successful
 * change.
 */
#include "cmd/VaultProcessor.h"

#include "cmd/CommandTexts.h"
#include "cmd/KeyFile.h"
#include "codec/ErrorResult.h"
#include "notify/NotificationManager.h"
#include "notify/ScheduleSync.h"
#include "utils/Log.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

namespace Kelvra {

namespace {

constexpr const char* kTag = "VaultProcessor";
constexpr int kDefaultIterations = 100000;
// A smaller count would make the new key cheap to guess.
constexpr int kMinimumIterations = 100000;
// Passed to the vault in place of a count when the caller sends 0.
constexpr int kKeepIterations = -1;

// A missing key counts as false, but a value that is not a boolean makes get throw.
bool flagOf(const nlohmann::json& data, const char* key)
{
    const auto it = data.find(key);
    return it != data.end() && it->get<bool>();
}

} // namespace

std::string VaultProcessor::hintOf(const std::string& vaultUuid) const
{
    const auto it = hints_.find(vaultUuid);
    return it != hints_.end() ? it->second : std::string();
}

nlohmann::json VaultProcessor::changePassword(const std::shared_ptr<Vault>& vault, const std::string& vaultUuid,
                                              const nlohmann::json& data, const SecureString& secret)
{
    const auto hintIt = data.find("hint");
    const std::string hint =
        hintIt != data.end() && hintIt->is_string() ? hintIt->get<std::string>() : hintOf(vaultUuid);
    const bool haveKeyFile = flagOf(data, "have_keyfile");
    int iterations = kDefaultIterations;
    const auto iterIt = data.find("iterations");
    if (iterIt != data.end() && iterIt->is_number()) {
        // Read as a double, so that a huge number is compared with the limits before it is cast to
        // int. For example, 0 becomes -1, 99999 is refused, 150000.7 becomes 150000, and a missing
        // count means 100000.
        const double requested = iterIt->get<double>();
        if (requested == 0)
            iterations = kKeepIterations;
        else if (requested < kMinimumIterations)
            return makeErrorResult("The iteration count must be at least 100000.", ErrorCode::kFailed);
        else if (requested > kMaximumVaultIterations)
            return makeErrorResult("The iteration count must be at most 10000000.", ErrorCode::kFailed);
        else
            iterations = static_cast<int>(requested);
    }

    if (!vault)
        return makeErrorResult("Vault doesnot exists for the given UUID.", ErrorCode::kFailed);
    // Re-keying needs no old password, so a locked application must not allow it.
    const int current = state();
    if (current != StateOpen)
        return makeErrorResult(CommandText::kNotOpened + std::to_string(current), ErrorCode::kFailed);

    auto& manager = VaultManager::instance();
    auto primary = manager.getPrimaryVault();
    std::unique_ptr<SecureMemory::ByteArray> keyFile;
    std::string keyFilePath;
    // Without this flag both the key data and the path stay empty, so the vault is re-keyed with
    // the password alone.
    if (haveKeyFile) {
        int code = KeyFileCode::kOk;
        keyFile = readKeyFileFromData(data, code);
        if (code != KeyFileCode::kOk)
            return makeErrorResult(CommandText::kKeyFileError, code);
        keyFilePath = data.value("keyfile", std::string());
        if ((!keyFile || keyFile->empty()) && primary) {
            // No new key file: the vault keeps the one it has.
            auto lock = primary->lock();
            keyFile = primary->getVaultInfoKeyfile(vault->getUUID());
            keyFilePath = vault->getKeyfilePath();
        }
    }
    const SecureMemory::ByteArray* keyData = keyFile && !keyFile->empty() ? keyFile.get() : nullptr;

    bool changed = false;
    std::unique_ptr<SecureMemory::ByteArray> rawKey;
    {
        // The raw key is read under the same lock as the change, so it belongs to the password
        // just set. The lock ends with this block, before the primary vault is locked below, so
        // the two are not held together.
        auto lock = vault->lock();
        changed = vault->changePassword(secret, keyFilePath, keyData, iterations);
        if (changed && !vault->isPrimary())
            rawKey = vault->getVaultInfoKey(vault->getUUID());
    }
    if (!changed)
        return {{"success", false}};
    // Stored only after the change succeeded; a failed one keeps the earlier hint.
    hints_[vault->getUUID()] = hint;

    nlohmann::json reply = {{"success", true}};
    if (vault->isPrimary()) {
        reply["primary_vault"] = vault->getInfo();
    } else if (primary) {
        bool stored = false;
        {
            auto lock = primary->lock();
            stored = rawKey && primary->addVaultInfo(vault->getUUID(), secret, *rawKey, keyData);
        }
        if (!stored) {
            // The vault already has its new password at this point, so the failure is logged and
            // the reply still reports success.
            KLOG(LogError, kTag) << "the new credentials of a vault were not kept in the primary vault"
                                 << vault->getUUID();
        }
        saveKeyFileAsItem(secret, keyData, vault->vaultName(), vault->getUUID(), data.value("keyfile", std::string()),
                          true);
    }
    NotificationManager::instance().notify("reload", "master", "", Vault::kPrimaryUuid);
    scheduleSyncForVault(vault->getUUID());
    return reply;
}

} // namespace Kelvra
