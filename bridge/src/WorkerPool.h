#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace Kelvra::Bridge {

// The threads on which the library's asynchronous steps and callbacks run. Each task gets a
// thread of its own, because a task may wait minutes for the user. When the library is unloaded
// the pool asks every running task to stop (through its stop hooks) and joins them, so no thread
// outlives the code it runs.
class WorkerPool {
public:
    static WorkerPool& instance();

    WorkerPool() = default;
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Runs the task on a new thread; false (and nothing runs) once stopping or when no thread can be made.
    bool run(std::function<void()> task);
    bool stopping() const { return stopping_.load(); }

    // Stop hooks: called once when the pool stops, to unblock a waiting task.
    int addStopHook(std::function<void()> hook);
    void removeStopHook(int id);

    // Asks every task to stop and waits for all of them.
    void stopAndJoin();

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    void reapFinished();

    std::mutex mutex_;
    std::list<Worker> workers_;
    std::map<int, std::function<void()>> hooks_;
    int nextHook_ = 1;
    std::atomic<bool> stopping_{false};
};

// Registers a stop hook for as long as it lives.
class StopHook {
public:
    explicit StopHook(std::function<void()> hook);
    ~StopHook();
    StopHook(const StopHook&) = delete;
    StopHook& operator=(const StopHook&) = delete;

private:
    int id_;
};

} // namespace Kelvra::Bridge
