/*
 * Runs each task on its own thread and keeps the thread joinable until a later run() or
 * stopAndJoin() collects it. mutex_ guards the worker list and the hooks. Once stopping_ is set it
 * stays set: run() refuses, and a new hook fires at once.
 */
#include "WorkerPool.h"

#include <system_error>
#include <vector>

namespace Kelvra::Bridge {

WorkerPool& WorkerPool::instance()
{
    static WorkerPool pool;
    return pool;
}

WorkerPool::~WorkerPool() { stopAndJoin(); }

bool WorkerPool::run(std::function<void()> task)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_)
        return false;
    reapFinished();
    auto done = std::make_shared<std::atomic<bool>>(false);
    try {
        std::thread thread([task = std::move(task), done]() {
            try {
                task();
            } catch (...) {
                // Nothing may leave a worker; the task reports its own failures.
            }
            done->store(true);
        });
        workers_.push_back({std::move(thread), std::move(done)});
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void WorkerPool::reapFinished()
{
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (it->done->load()) {
            // The flag is set as the thread's last step, so this join hardly waits although mutex_
            // is held.
            it->thread.join();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
}

int WorkerPool::addStopHook(std::function<void()> hook)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const int id = nextHook_++;
    // stopAndJoin() has already gone through the hooks, or is about to clear them. Hooks run under
    // mutex_, here and there, so they must not call run() or the hook methods.
    if (stopping_)
        hook();
    else
        hooks_.emplace(id, std::move(hook));
    return id;
}

void WorkerPool::removeStopHook(int id)
{
    std::lock_guard<std::mutex> lock(mutex_);
    hooks_.erase(id);
}

void WorkerPool::stopAndJoin()
{
    std::list<Worker> workers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        for (auto& [id, hook] : hooks_)
            hook();
        hooks_.clear();
        // Joining happens without the lock, because a finishing task's StopHook needs mutex_ to
        // remove itself and would deadlock.
        workers.swap(workers_);
    }
    for (auto& worker : workers) {
        // A thread cannot join itself, so a worker that triggers the stop is detached.
        if (worker.thread.get_id() == std::this_thread::get_id())
            worker.thread.detach();
        else if (worker.thread.joinable())
            worker.thread.join();
    }
}

StopHook::StopHook(std::function<void()> hook) : id_(WorkerPool::instance().addStopHook(std::move(hook))) {}

StopHook::~StopHook() { WorkerPool::instance().removeStopHook(id_); }

} // namespace Kelvra::Bridge
