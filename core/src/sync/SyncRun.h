#pragma once

#include "sync/SyncRunSteps.h"

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace Kelvra {

// The steps of a sync run that involve the merge: the merge task and its result (install the
// merged local copy, upload the merged cloud copy), and the run variants of the sync commands.
// All on the application thread; only the merge task runs on a pool thread.
// Installs MergeRunSteps as the run steps of every sync manager.
void setDefaultSyncRunSteps();

class MergeRunSteps : public SyncRunSteps {
public:
    void mergeAndContinue(SyncManager& manager, const std::string& reply) override;
    bool resumeSyncFromCopyLocalToCloud(SyncManager& manager) override;
    bool overwriteCloudWithLocal(SyncManager& manager) override;
    bool startMerge(SyncManager& manager) override;

    static void runAsync(SyncManager& manager);
    static void handleRealSyncResult(SyncManager& manager, const std::string& result);
    static void applyMergedVaultMeta(SyncManager& manager, const nlohmann::json& result);
};

} // namespace Kelvra
