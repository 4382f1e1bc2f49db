/*
 * Merges a vault with its downloaded cloud copy, working on files in the sync folder so that the
 * live vault stays as it is until the caller installs the result. The task opens and checks the
 * local copy first, then the cloud copy with the saved key or else the local password, passes on a
 * local password change, and checks that both are related before merging. A failed step returns
 * early with an error code in the JSON text; success returns the merge result with flags for which
 * side changed. Credentials for the cloud copy are written into the local copy, so they last only
 * if that copy is installed.
 */
#include "sync/SyncMergeTask.h"

#include "sync/CloudManager.h"
#include "sync/SyncErrorCode.h"
#include "sync/Synchronizer.h"
#include "utils/JsonText.h"
#include "utils/Log.h"
#include "utils/Utility.h"
#include "vault/ItemManager.h"
#include "vault/OpenResult.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace Kelvra {

namespace {

constexpr const char* kTag = "SyncManager";
// The step number that goes into the error code of a failed merge, in the place where other
// failures put the run's state. SyncState itself has no value 10.
constexpr int kMergeStep = 10;

// Order does not matter: {a, b} is a subset of {b, c, a}. An empty part would count as a subset of
// anything, so the caller rules out empty lists first.
bool isSubsetOf(const std::vector<std::string>& part, const std::vector<std::string>& whole)
{
    return std::all_of(part.begin(), part.end(), [&](const std::string& uuid) {
        return std::find(whole.begin(), whole.end(), uuid) != whole.end();
    });
}

// The result of a failed step, with the meta records once the cloud copy was opened.
class TaskResult {
public:
    // Only a reference is kept, so the input has to outlive this object.
    explicit TaskResult(const MergeTaskInput& input) : input_(input) {}

    std::string fail(int code)
    {
        result_["sync_error_code_new"] = makeSyncErrorCode(input_.remoteType, input_.state, code);
        return compactJson(result_);
    }
    nlohmann::json& json() { return result_; }

private:
    const MergeTaskInput& input_;
    nlohmann::json result_ = nlohmann::json::object();
};

// Returns 0 when the cloud copy may be used, otherwise the error code to report. The integrity
// value counts only for a copy that opened, and 2 is the one value that passes.
int cloudOpenFailure(int openResult, int integrity)
{
    switch (openResult) {
    case OpenResult::OlderVersion:
        return kSyncCloudCopyOlder;
    case OpenResult::NewerVersion:
        return kSyncCloudCopyNewer;
    case OpenResult::NoDatabase:
        return kSyncCloudCopyMissing;
    case OpenResult::Ready:
        // Damaged, or its check could not run: nothing of it may be merged or installed.
        return integrity == 2 ? 0 : kSyncCloudCopyCorrupt;
    default:
        // Not opened, or not a vault: neither may become the local vault.
        return kSyncCloudCopyDoesNotOpen;
    }
}

} // namespace

CloudCopy openCloudCopy(const std::string& syncFolder, const std::string& remoteName, const SecureString& password,
                        const SecureMemory::ByteArray* keyFileData)
{
    CloudCopy copy;
    copy.vault = std::make_shared<Vault>(syncFolder, remoteName, Vault::kSyncUuid);
    // A failed unlock is not an error here: the vault comes back anyway with its result, and the
    // caller has to check whether it is open.
    copy.openResult = copy.vault->unlock(password, keyFileData, -1);
    return copy;
}

// Nothing to compare, through a missing item manager or an empty list, counts as related.
// Otherwise one list must contain the other whole: {1, 2, 3} and {1, 2} are related, while {1, 2}
// and {2, 3} are not, although they share an item.
bool vaultsAreRelated(Vault& local, Vault& cloud, uint64_t before)
{
    ItemManager* localItems = local.itemManager();
    ItemManager* cloudItems = cloud.itemManager();
    if (!localItems || !cloudItems)
        return true;
    const auto a = localItems->getOldestItemUUIDs(before);
    const auto b = cloudItems->getOldestItemUUIDs(before);
    if (a.empty() || b.empty() || a == b)
        return true;
    return isSubsetOf(b, a) || isSubsetOf(a, b);
}

// With both times known the later one wins: local 100 and cloud 200 give true, and equal times
// give false. A side with the only known time wins over a zero. With both zero the modification
// times decide, and there a tie goes to the cloud.
bool isCloudPasswordLatest(const Vault& local, const Vault& cloud)
{
    const uint64_t l = static_cast<uint64_t>(local.meta().last_password_changed_time);
    const uint64_t c = static_cast<uint64_t>(cloud.meta().last_password_changed_time);
    if (l != 0 && c != 0)
        return c > l;
    if (c != 0)
        return true;
    if (l != 0)
        return false;
    return static_cast<uint64_t>(cloud.meta().last_modified_time) >=
           static_cast<uint64_t>(local.meta().last_modified_time);
}

// The synchronizer's text must be valid JSON with a numeric "real_sync_result"; anything else
// throws, and the caller of the task has to catch it. The base may be null.
nlohmann::json mergeTwoVaults(const std::shared_ptr<Vault>& local, const std::shared_ptr<Vault>& cloud, int remoteType,
                              const std::string& vaultFolder, bool compacted, const std::shared_ptr<Vault>& base)
{
    auto synchronizer = std::make_unique<Synchronizer>(local, cloud, vaultFolder, base);
    // Rows from another installation may carry swapped columns; the repair runs at
    // the next open. It is marked due before the merge writes, so that a merge cut
    // off after its commit still leaves it due; a copy a whole merge left alone
    // gets its mark back (a failed one may have committed the local copy alone).
    ItemManager* items = local->itemManager();
    const bool repairWasDue = items && items->swapRepairPending();
    if (items && !repairWasDue)
        items->markSwapRepairPending();
    const std::string text = synchronizer->startSync();
    if (items && !repairWasDue && !synchronizer->failed() && !synchronizer->wroteIntoFirst())
        items->markSwapRepairDone();
    local->close();
    // The cloud copy follows the local vault's compacted setting, and this has to happen while it
    // is still open.
    if (compacted)
        cloud->compactDatabase();
    cloud->close();
    KLOG(LogDebug, kTag) << "merge_two_vaults"
                         << " Sync Result: " << text;
    nlohmann::json result = nlohmann::json::parse(text);
    // These two flags steer the rest of the run: a changed local copy has to be installed, a
    // changed cloud copy has to be uploaded.
    result["local_copy_changed"] = synchronizer->wroteIntoFirst();
    result["cloud_copy_changed"] = synchronizer->wroteIntoSecond();
    // The result is a set of bits, so this one is tested by itself and may be set along with
    // others.
    if (result["real_sync_result"].get<int>() & Synchronizer::kNotOpen)
        result["sync_error_code_new"] = makeSyncErrorCode(remoteType, kMergeStep, kSyncMergeFailed);
    return result;
}

std::string runMergeTask(const MergeTaskInput& input)
{
    TaskResult result(input);
    KLOG(LogDebug, kTag) << "starting real sync";
    auto vault = VaultManager::instance().getVault(input.vaultUuid);
    // An empty object is not a failure: the receiver goes back to idle and schedules another sync.
    if (!vault || !vault->isOpen())
        return "{}";
    if (!vault->copyToSyncFolder())
        return result.fail(kSyncLocalVaultMissing);
    auto primary = VaultManager::instance().getPrimaryVault();
    std::unique_ptr<SecureMemory::ByteArray> key;
    if (primary) {
        // The primary vault's lock is held just to fetch the key and is released before the
        // vault's own lock is taken below, so the two are never nested here.
        auto lock = primary->lock();
        key = primary->getVaultInfoKey(input.vaultUuid);
    }
    if (!key)
        return result.fail(kSyncPrimaryHasNoKey);
    std::string vaultFolder;
    bool compacted = false;
    {
        auto lock = vault->lock();
        vaultFolder = vault->folderPath();
        compacted = vault->compacted();
    }

    auto local = std::make_shared<Vault>(input.syncFolder, "vault", input.vaultUuid);
    if (local->open(*key) != OpenResult::Ready)
        return result.fail(kSyncLocalCopyDoesNotOpen);
    // A damaged local copy must stop the run here, because the merged copy may replace the vault
    // and its rows may reach the cloud.
    if (local->checkIntegrity() != 2)
        return result.fail(kSyncLocalCopyCorrupt);
    KLOG(LogDebug, kTag) << "local vault opened";

    auto cloud = std::make_shared<Vault>(input.syncFolder, input.remoteName, Vault::kSyncUuid);
    // Stays 0 when no key is saved, which leads to the password attempt below. Any other result of
    // the saved key skips that attempt and is judged by cloudOpenFailure.
    int opened = 0;
    auto syncKey = local->getVaultInfoKey(Vault::kSyncUuid);
    if (syncKey && syncKey->length > 0)
        opened = cloud->open(*syncKey);
    // The agreed copy is keyed like the cloud copy it was taken from.
    std::shared_ptr<Vault> base;
    // The base is optional: when it is absent, does not open or fails its check, it stays null and
    // the merge goes on without it.
    const auto openBase = [&](const SecureMemory::ByteArray& key) {
        if (input.baseName.empty() || !Utility::isFile(input.syncFolder + input.baseName + ".kelvradb"))
            return;
        base = std::make_shared<Vault>(input.syncFolder, input.baseName, Vault::kSyncUuid);
        if (base->open(key) != OpenResult::Ready || base->checkIntegrity() != 2) {
            base->close();
            base.reset();
        }
    };
    if (opened != 0) {
        openBase(*syncKey);
        KLOG(LogDebug, kTag) << "cloud vault has been opened with saved derived key";
    } else {
        KLOG(LogDebug, kTag) << "cloud vault couldnot be opened with saved derived key. Now trying with local mp and "
                                "keyfile.";
        auto keyFile = local->getVaultInfoKeyfile(input.vaultUuid);
        auto password = local->getVaultInfoPassword(input.vaultUuid);
        if (!password)
            return result.fail(kSyncNoMasterPassword);
        CloudCopy copy = openCloudCopy(input.syncFolder, input.remoteName, *password, keyFile.get());
        // Replaces the vault object that the saved key did not open.
        cloud = copy.vault;
        opened = copy.openResult;
        if (cloud->isOpen()) {
            KLOG(LogDebug, kTag) << "cloud has been opened with local password and keyfile";
            // The key is derived with the cloud copy's own iteration count, since it has to fit
            // that file. Once saved, it lets a later run open the cloud copy without the password.
            auto cloudKey = cloud->prepare_key_for_cipher(*password, keyFile.get(), cloud->kdfIterations());
            if (!cloudKey)
                return result.fail(kSyncNoKey);
            openBase(*cloudKey);
            if (!local->addSyncVaultInfo(*password, *cloudKey, keyFile.get()))
                return result.fail(kSyncStoreCloudCredentialsFailed);
            // Marking the cloud dirty makes handleRealSyncResult install the local copy even if no
            // row changed. Without that the credentials just stored in it would be lost.
            input.cloud->setCloudDirty(true);
        } else {
            KLOG(LogDebug, kTag) << "cloud vault couldnot be opened with local mp and keyfile.";
        }
    }
    const int integrity = cloud->isOpen() ? cloud->checkIntegrity() : 0;
    result.json()["local_meta"] = local->getMetaJson();
    result.json()["cloud_meta"] = cloud->getMetaJson();
    result.json()["cloud_password_latest"] = isCloudPasswordLatest(*local, *cloud);
    if (const int failure = cloudOpenFailure(opened, integrity))
        return result.fail(failure);

    // This device's new password wins: the saved cloud credentials are dropped, the cloud copy is
    // re-keyed, and only then are the new credentials stored.
    if (local->dirtyMask() & DirtyMasterPassword) {
        KLOG(LogDebug, kTag) << "local vault password changed found so changing password of cloud vault";
        local->removeSyncVaultInfo();
        auto password = local->getVaultInfoPassword(input.vaultUuid);
        if (!password)
            return result.fail(kSyncNoMasterPassword);
        auto keyFile = local->getVaultInfoKeyfile(input.vaultUuid);
        // A re-key that did not happen must not be stored as done: the remote would keep the old password.
        if (!cloud->changePassword(*password, local->getKeyfilePath(), keyFile.get(), -1))
            return result.fail(kSyncMergeFailed);
        auto newKey = local->prepare_key_for_cipher(*password, keyFile.get(), local->kdfIterations());
        if (!newKey)
            return result.fail(kSyncNoKey);
        if (!local->addSyncVaultInfo(*password, *newKey, keyFile.get()))
            return result.fail(kSyncStoreCloudCredentialsFailed);
        // As above, the local copy now holds new credentials and has to be installed.
        input.cloud->setCloudDirty(true);
    } else {
        KLOG(LogDebug, kTag) << "local vault password changed not found" << local->dirtyMask() << cloud->dirtyMask();
    }

    // The relation check comes before anything is merged, and the user's "merge anyway" answer
    // skips it.
    if (!input.mergeRequested && !vaultsAreRelated(*local, *cloud, static_cast<uint64_t>(input.lastDoneTime)))
        return result.fail(kSyncVaultsDiffer);

    nlohmann::json merged = mergeTwoVaults(local, cloud, input.remoteType, vaultFolder, compacted, base);
    // The receiver puts these two values on the installed vault, so it keeps the merged
    // modification time and device instead of those of the install.
    merged["last_modified_device"] = local->meta().last_modified_device;
    merged["last_modified_time"] = static_cast<uint64_t>(local->meta().last_modified_time);
    local->close();
    cloud->close();
    // mergeTwoVaults closes just the two copies, so the base is closed here.
    if (base)
        base->close();
    return compactJson(merged);
}

} // namespace Kelvra
