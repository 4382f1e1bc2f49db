/*
 * Creates the key/value table "main" on construction and hands each file metadata query to
 * runAsync(), which passes the adaptor's answer to the callback.
 */
#include "sync/CloudWorker.h"

#include "db/Statement.h"
#include "sync/adapter/RemoteAdaptor.h"
#include "utils/Log.h"

namespace Kelvra {

CloudWorker::CloudWorker(std::shared_ptr<sqlite3> connection, std::shared_ptr<RemoteAdaptor> adaptor)
    : AsyncWorker(std::move(connection), std::move(adaptor))
{
    std::string error;
    // A failure is only logged, so the worker is constructed even without its table.
    if (!db::exec(this->connection(),
                  "CREATE TABLE IF NOT EXISTS main(ID INTEGER PRIMARY KEY AUTOINCREMENT,key TEXT UNIQUE NOT "
                  "NULL,value BLOB);",
                  &error)) {
        KLOG(LogDebug, "CloudWorker") << "Error creating sync settings table." << error;
    }
}

void CloudWorker::getFileMeta(const std::string& remotePath, Callback callback)
{
    // The task holds its own reference, so the adaptor outlives this worker if need be.
    std::shared_ptr<RemoteAdaptor> remote = adaptor();
    runAsync(
        [remote, remotePath]() -> std::string {
            if (!remote)
                return "{}";
            return remote->getFileMeta(remote->getRemoteType(), remotePath);
        },
        std::move(callback));
}

} // namespace Kelvra
