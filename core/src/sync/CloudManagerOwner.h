#pragma once

#include <cstdint>
#include <string>

namespace Kelvra {

// What a cloud manager reports to the sync manager that owns it (application thread).
class CloudManagerOwner {
public:
    virtual ~CloudManagerOwner() = default;

    virtual std::string vaultUuid() const = 0;
    virtual int64_t lastDoneTime() const = 0;
    virtual int64_t lastAttemptTime() const = 0;

    virtual void handleLatestRequestDone(const std::string& reply) = 0;
    virtual void handleLatestRequestFailed(const std::string& reply) = 0;
    virtual void handleLatestRequestFileNotFound() = 0;
    virtual void handleUploadReqestDone(const std::string& reply) = 0;
    virtual void handleUploadRequestFailed(const std::string& reply) = 0;
    // The remote changed between the merge and its upload: nothing was sent.
    virtual void handleUploadConflict() = 0;
    // A queued attachment transfer of the run finished: the run is alive.
    virtual void handleTransferProgress() {}
};

} // namespace Kelvra
