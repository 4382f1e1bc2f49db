/*
 * Runs a body on a pool thread and routes its text result to a callback through the registry,
 * under a key. The set of undelivered keys is shared between the worker and its registered
 * callbacks: a delivery takes its key out, and a cancel or the destructor unregisters the rest.
 */
#include "sync/AsyncWorker.h"

#include "sync/SyncErrorCode.h"
#include "sync/SyncTasks.h"
#include "sync/adapter/RemoteAdaptor.h"
#include "utils/CallbackRegistry.h"
#include "utils/JsonText.h"
#include "utils/Log.h"

#include <mutex>
#include <set>

namespace Kelvra {

// The keys of this worker's results that are not yet delivered.
struct AsyncWorker::Pending {
    std::mutex mutex;
    std::set<std::string> keys;
};

std::string taskFailureReply(const std::string& what)
{
    return compactJson({{"error", what}, {"error_code", kSyncTaskFailed}});
}

AsyncWorker::AsyncWorker(std::shared_ptr<sqlite3> connection, std::shared_ptr<RemoteAdaptor> adaptor)
    : connection_(std::move(connection)), adaptor_(std::move(adaptor)), pending_(std::make_shared<Pending>())
{
}

AsyncWorker::~AsyncWorker() { cancelPendingResults(); }

int AsyncWorker::adaptorType() const { return adaptor_ ? adaptor_->getRemoteType() : RemoteFolderLegacy; }

void AsyncWorker::cancelPendingResults()
{
    // Swapped out first, so that the registry is called without the mutex that a delivery also
    // takes.
    std::set<std::string> keys;
    {
        std::lock_guard<std::mutex> lock(pending_->mutex);
        keys.swap(pending_->keys);
    }
    for (const auto& key : keys)
        CallbackRegistry::instance().remove(key);
}

void AsyncWorker::runAsync(Body body, Callback callback)
{
    // Weak, because a registered callback may still be running when the worker goes. The key is a
    // shared string since its text is known only after the registration returns.
    std::weak_ptr<Pending> pending = pending_;
    auto key = std::make_shared<std::string>();
    *key = CallbackRegistry::instance().registerCallback(this, [pending, key, callback](const std::string& result) {
        if (auto alive = pending.lock()) {
            std::lock_guard<std::mutex> lock(alive->mutex);
            alive->keys.erase(*key);
        }
        callback(result);
    });
    {
        std::lock_guard<std::mutex> lock(pending_->mutex);
        // Done before the task starts, so a quick body cannot deliver before its key is there to
        // erase.
        pending_->keys.insert(*key);
    }
    const std::string postKey = *key;
    startSyncTask([body = std::move(body), postKey] {
        std::string result;
        try {
            result = body();
        } catch (const std::exception& e) {
            KLOG(LogDebug, "AsyncWorker") << "A sync task failed:" << e.what();
            result = taskFailureReply(e.what());
        } catch (...) {
            result = taskFailureReply("unknown failure");
        }
        CallbackRegistry::instance().postResult(postKey, result);
    });
}

} // namespace Kelvra
