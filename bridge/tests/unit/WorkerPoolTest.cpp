/*
 * Checks that stopping a pool calls its hooks, waits for its tasks and refuses new ones, and that
 * a throwing task stays contained. A task that blocks relies on a stop hook to wake it; without
 * one the join would wait forever.
 */
#include "WorkerPool.h"

#include <condition_variable>
#include <gtest/gtest.h>

using namespace Kelvra::Bridge;
using namespace std::chrono_literals;

TEST(WorkerPool, StopWakesWaitingTasksAndJoinsThem)
{
    WorkerPool pool;
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    std::atomic<int> finished{0};
    std::atomic<int> started{0};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(pool.run([&]() {
            ++started;
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [&]() { return stop; });
            ++finished;
        }));
    }
    pool.addStopHook([&]() {
        // The flag changes under the mutex, so a task cannot miss the wake-up between testing the
        // flag and going to sleep.
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
        wake.notify_all();
    });
    // All three tasks must be running before the stop. One that has not begun waiting yet is fine,
    // as it then finds the flag already set.
    while (started < 3)
        std::this_thread::sleep_for(1ms);
    pool.stopAndJoin();
    EXPECT_EQ(finished, 3);

    EXPECT_FALSE(pool.run([]() {}));
    bool late = false;
    pool.addStopHook([&]() { late = true; });
    EXPECT_TRUE(late); // a hook added while stopping runs at once
}

TEST(WorkerPool, ARemovedHookIsNotCalled)
{
    WorkerPool pool;
    bool called = false;
    const int id = pool.addStopHook([&]() { called = true; });
    pool.removeStopHook(id);
    pool.stopAndJoin();
    EXPECT_FALSE(called);
}

TEST(WorkerPool, ATaskThatThrowsDoesNotEndTheProcess)
{
    WorkerPool pool;
    std::atomic<bool> after{false};
    ASSERT_TRUE(pool.run([]() { throw std::runtime_error("platform failure"); }));
    ASSERT_TRUE(pool.run([&]() { after = true; }));
    // The join also makes sure the second task has finished before its flag is read.
    pool.stopAndJoin();
    EXPECT_TRUE(after);
}
