#include "sync/SyncTasks.h"

#include <chrono>
#include <future>
#include <list>
#include <mutex>

namespace Kelvra {

namespace {

// The handles of the running tasks. Releasing the handle of a running std::async task waits for
// it, so handles are kept here and released only once their task is done.
class TaskList {
public:
    ~TaskList() { waitAll(); }

    void add(std::future<void> task)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = tasks_.begin(); it != tasks_.end();) {
            if (it->wait_for(std::chrono::seconds(0)) == std::future_status::ready)
                it = tasks_.erase(it);
            else
                ++it;
        }
        tasks_.push_back(std::move(task));
    }

    void waitAll()
    {
        std::list<std::future<void>> taken;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            taken.swap(tasks_);
        }
        for (auto& task : taken)
            task.wait();
    }

private:
    std::mutex mutex_;
    std::list<std::future<void>> tasks_;
};

TaskList& tasks()
{
    static TaskList list;
    return list;
}

} // namespace

void startSyncTask(std::function<void()> task) { tasks().add(std::async(std::launch::async, std::move(task))); }

void waitForSyncTasks() { tasks().waitAll(); }

} // namespace Kelvra
