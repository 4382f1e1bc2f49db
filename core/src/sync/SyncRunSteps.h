#pragma once

#include <memory>
#include <string>

namespace Kelvra {

class SyncManager;

// The steps of a run that need the vault merge, installed by the merge once it exists. Without
// them a run that needs a merge ends as a failed merge; nothing reports a merge that did not run.
class SyncRunSteps {
public:
    virtual ~SyncRunSteps() = default;

    // After the revision check, when the vault or the remote changed (application thread).
    virtual void mergeAndContinue(SyncManager& manager, const std::string& reply) = 0;
    // The remote holds no vault file and this device never synced: the first upload.
    virtual bool resumeSyncFromCopyLocalToCloud(SyncManager& manager) = 0;
    virtual bool overwriteCloudWithLocal(SyncManager& manager) = 0;
    virtual bool startMerge(SyncManager& manager) = 0;
};

void setSyncRunSteps(std::shared_ptr<SyncRunSteps> steps);
std::shared_ptr<SyncRunSteps> syncRunSteps();

} // namespace Kelvra
