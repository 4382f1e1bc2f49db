#include "AppThreadEnvironment.h"

#include "utils/AppExiting.h"
#include "utils/Timer.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <atomic>
#include <regex>
#include <set>
#include <thread>
#include <vector>

using namespace Kelvra;
using KelvraTest::spinFor;
using KelvraTest::spinUntil;

namespace {

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override { appExitingFlag().store(0); }
    void TearDown() override
    {
        appExitingFlag().store(0);
        spinUntil([] { return Timer::get_shared_instance().pendingCalls() == 0; }, 3000);
    }
    Timer& timer = Timer::get_shared_instance();
};

struct Observed {
    std::atomic<int> runs{0};
    std::atomic<bool> onAppThread{false};
    std::string argument;
    qint64 elapsedMs = -1;
};

TEST_F(TimerTest, SameInstanceFromEveryThread)
{
    std::vector<Timer*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &Timer::get_shared_instance(); });
    for (auto& t : threads)
        t.join();
    for (Timer* t : seen)
        EXPECT_EQ(t, &timer);
}

TEST_F(TimerTest, DelayedCallRunsOnTheApplicationThreadWithItsArgument)
{
    struct Case {
        int seconds;
        qint64 atLeastMs;
        int waitMs;
    };
    // Qt's coarse timers may fire up to 5% early, and the millisecond clocks round.
    const Case cases[] = {{0, 90, 2000}, {1, 900, 4000}, {-3, 90, 2000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        Observed seen;
        QElapsedTimer clock;
        std::string key;
        std::thread worker([&] {
            clock.start();
            key = timer.callFunctionAfter(
                [&seen, &clock](const std::string& argument) {
                    seen.elapsedMs = clock.elapsed();
                    seen.argument = argument;
                    seen.onAppThread = KelvraTest::onApplicationThread();
                    ++seen.runs;
                },
                c.seconds, "vault-42");
        });
        worker.join();
        EXPECT_TRUE(
            std::regex_match(key, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
        ASSERT_TRUE(spinUntil([&] { return seen.runs > 0; }, c.waitMs));
        spinFor(50);
        EXPECT_EQ(seen.runs, 1);
        EXPECT_TRUE(seen.onAppThread);
        EXPECT_EQ(seen.argument, "vault-42");
        EXPECT_GE(seen.elapsedMs, c.atLeastMs);
        EXPECT_EQ(timer.pendingCalls(), 0u);
    }
}

TEST_F(TimerTest, CancelledCallNeverRuns)
{
    std::atomic<int> runs{0};
    std::string key;
    std::thread worker([&] { key = timer.callFunctionAfter([&](const std::string&) { ++runs; }, 0, "x"); });
    worker.join();
    timer.invalidateCallForKey(key);
    EXPECT_EQ(timer.pendingCalls(), 0u);
    spinFor(400);
    timer.handleCallFunctionAfter(key); // the key is spent: nothing to run
    EXPECT_EQ(runs, 0);
    timer.invalidateCallForKey("not-a-key");
}

TEST_F(TimerTest, RescheduleIsCancelAndScheduleAgain)
{
    std::vector<std::string> ran;
    const std::string first = timer.callFunctionAfter([&](const std::string& a) { ran.push_back(a); }, 1, "old");
    timer.invalidateCallForKey(first);
    const std::string second = timer.callFunctionAfter([&](const std::string& a) { ran.push_back(a); }, 0, "new");
    EXPECT_NE(first, second);
    spinFor(1500);
    EXPECT_EQ(ran, std::vector<std::string>{"new"});
}

TEST_F(TimerTest, ManyCallsFromManyThreadsEachRunOnce)
{
    constexpr int kThreads = 8, kEach = 40;
    std::atomic<int> runs{0};
    std::mutex keysMutex;
    std::set<std::string> keys;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                auto key = timer.callFunctionAfter([&](const std::string&) { ++runs; }, 0, "");
                std::lock_guard<std::mutex> lock(keysMutex);
                keys.insert(key);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(keys.size(), size_t(kThreads * kEach));
    ASSERT_TRUE(spinUntil([&] { return runs == kThreads * kEach; }, 5000));
    spinFor(150);
    EXPECT_EQ(runs, kThreads * kEach);
    EXPECT_EQ(timer.pendingCalls(), 0u);
}

TEST_F(TimerTest, CalledFunctionMayScheduleAndCancelCalls)
{
    std::vector<std::string> ran;
    std::string cancelled;
    timer.callFunctionAfter(
        [&](const std::string& a) {
            ran.push_back(a);
            cancelled = timer.callFunctionAfter([&](const std::string& b) { ran.push_back(b); }, 0, "cancelled");
            timer.invalidateCallForKey(cancelled);
            timer.callFunctionAfter([&](const std::string& b) { ran.push_back(b); }, 0, "second");
        },
        0, "first");
    ASSERT_TRUE(spinUntil([&] { return ran.size() >= 2; }, 3000));
    spinFor(200);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
}

TEST_F(TimerTest, NothingRunsOnceTheApplicationQuits)
{
    std::atomic<int> runs{0};
    timer.callFunctionAfter([&](const std::string&) { ++runs; }, 0, "");
    appExitingFlag().store(1);
    spinFor(400);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(timer.pendingCalls(), 0u);
}

} // namespace
