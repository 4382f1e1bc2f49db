#pragma once

#include "utils/SecureMemory.h"
#include "utils/SecureString.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace Kelvra {

class CloudManager;
class Vault;

// What the merge task of one run reads of its manager, taken on the application thread.
struct MergeTaskInput {
    std::string vaultUuid;
    std::string syncFolder;
    std::string remoteName;
    // The copy both sides last agreed on (sync folder, opened like the cloud copy), when kept.
    std::string baseName;
    int remoteType = 0;
    int state = 0;
    bool mergeRequested = false;
    int64_t lastDoneTime = 0;
    // Shared so that the task may outlive a manager that was dropped meanwhile.
    std::shared_ptr<CloudManager> cloud;
};

// The merge task of a sync run (a pool thread): copies the vault into its sync folder, opens that
// copy and the downloaded cloud copy, makes the cloud copy take this device's password change,
// checks that both are the same vault and merges them. Returns the run's result as JSON text.
std::string runMergeTask(const MergeTaskInput& input);

// The downloaded cloud copy of a vault opened with a password (and key-file data).
struct CloudCopy {
    std::shared_ptr<Vault> vault;
    int openResult = 0;
};
CloudCopy openCloudCopy(const std::string& syncFolder, const std::string& remoteName, const SecureString& password,
                        const SecureMemory::ByteArray* keyFileData);

// Merges and closes both copies; adds "sync_error_code_new" when the merge failed.
nlohmann::json mergeTwoVaults(const std::shared_ptr<Vault>& local, const std::shared_ptr<Vault>& cloud, int remoteType,
                              const std::string& vaultFolder, bool compacted,
                              const std::shared_ptr<Vault>& base = nullptr);

// False when neither copy's oldest items are among the other's: two different vaults.
bool vaultsAreRelated(Vault& local, Vault& cloud, uint64_t before);
bool isCloudPasswordLatest(const Vault& local, const Vault& cloud);

} // namespace Kelvra
