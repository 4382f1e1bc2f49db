#pragma once

#include <functional>
#include <memory>
#include <string>

struct sqlite3;

namespace Kelvra {

class RemoteAdaptor;

// What the cloud, download and upload workers share: adaptor calls made on pool threads whose
// results reach a callback on the application thread through the callback registry. A body holds
// its own reference to the adaptor, so it may outlive the worker; its result is then dropped.
class AsyncWorker : public std::enable_shared_from_this<AsyncWorker> {
public:
    using Body = std::function<std::string()>;
    using Callback = std::function<void(const std::string&)>;

    AsyncWorker(std::shared_ptr<sqlite3> connection, std::shared_ptr<RemoteAdaptor> adaptor);
    virtual ~AsyncWorker();
    AsyncWorker(const AsyncWorker&) = delete;
    AsyncWorker& operator=(const AsyncWorker&) = delete;

    // Results posted or still to come are never delivered.
    void cancelPendingResults();

protected:
    // Starts `body` on a pool thread and returns without waiting for any earlier body. A body that
    // throws still delivers: a failure reply with "error" and "error_code".
    void runAsync(Body body, Callback callback);
    // A callback that calls `handler` on this worker while it still exists.
    template <typename Worker>
    Callback bound(void (Worker::*handler)(const std::string&))
    {
        std::weak_ptr<AsyncWorker> weak = weak_from_this();
        return [weak, handler](const std::string& result) {
            if (auto self = weak.lock())
                (static_cast<Worker*>(self.get())->*handler)(result);
        };
    }

    sqlite3* connection() const { return connection_.get(); }
    const std::shared_ptr<RemoteAdaptor>& adaptor() const { return adaptor_; }
    int adaptorType() const;

private:
    struct Pending;

    std::shared_ptr<sqlite3> connection_;
    std::shared_ptr<RemoteAdaptor> adaptor_;
    std::shared_ptr<Pending> pending_;
};

// The reply of a body that threw: {"error": what, "error_code": kSyncTaskFailed}.
std::string taskFailureReply(const std::string& what);

} // namespace Kelvra
