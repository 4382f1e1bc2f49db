#pragma once

#include "sync/AsyncWorker.h"

namespace Kelvra {

// Single metadata queries of the vault file.
class CloudWorker : public AsyncWorker {
public:
    CloudWorker(std::shared_ptr<sqlite3> connection, std::shared_ptr<RemoteAdaptor> adaptor);

    // The adaptor's metadata answer reaches `callback`; "{}" without an adaptor.
    void getFileMeta(const std::string& remotePath, Callback callback);
};

} // namespace Kelvra
