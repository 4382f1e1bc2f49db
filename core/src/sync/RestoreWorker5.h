#pragma once

#include "sync/AsyncWorker.h"

#include <memory>
#include <string>

namespace Kelvra {

// Fetches the previous product generation's sync file from a cloud account into a restore
// folder, for conversion by other commands. Keeps no metadata and fetches no attachments.
class RestoreWorker5 : public AsyncWorker {
public:
    static constexpr const char* kRemoteFile = "/sync_default.tarnova";

    static std::shared_ptr<RestoreWorker5> create(std::shared_ptr<RemoteAdaptor> remote,
                                                  const std::string& restorePath);

    void start();
    void handleFileMetaData(const std::string& meta);
    void handleFileDownload(const std::string& result);

private:
    RestoreWorker5(std::shared_ptr<RemoteAdaptor> remote, const std::string& restorePath);

    const std::string restorePath_;
};

} // namespace Kelvra
