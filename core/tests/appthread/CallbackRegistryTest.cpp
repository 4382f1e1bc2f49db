#include "AppThreadEnvironment.h"

#include "utils/AppExiting.h"
#include "utils/CallbackRegistry.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <atomic>
#include <thread>
#include <vector>

using namespace Kelvra;
using KelvraTest::spinFor;
using KelvraTest::spinUntil;

namespace {

class CallbackRegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        appExitingFlag().store(0);
        registry.clearOwners();
    }
    void TearDown() override
    {
        appExitingFlag().store(0);
        spinFor(150); // let scheduled deliveries of this test go by
        registry.clearOwners();
    }

    // Posts from a worker thread, as the sync and update workers do.
    void postFromWorker(const std::string& key, const std::string& result)
    {
        std::thread([&] { registry.postResult(key, result); }).join();
    }

    CallbackRegistry& registry = CallbackRegistry::instance();
    const int owner = 0;
};

TEST_F(CallbackRegistryTest, ResultReachesTheCallbackOnTheApplicationThreadOnce)
{
    std::vector<std::string> results;
    bool onAppThread = false;
    qint64 elapsed = -1;
    QElapsedTimer clock;
    const std::string key = registry.registerCallback(&owner, [&](const std::string& r) {
        elapsed = clock.elapsed();
        onAppThread = KelvraTest::onApplicationThread();
        results.push_back(r);
    });
    const std::string other = registry.registerCallback(&owner, [](const std::string&) {});
    EXPECT_NE(key, other);

    clock.start();
    postFromWorker(key, "{\"ok\":true}");
    ASSERT_TRUE(spinUntil([&] { return !results.empty(); }, 2000));
    EXPECT_GE(elapsed, 90); // coarse timers may fire up to 5% early
    EXPECT_TRUE(onAppThread);
    EXPECT_EQ(results, std::vector<std::string>{"{\"ok\":true}"});

    postFromWorker(key, "again"); // delivered keys are spent
    spinFor(300);
    EXPECT_EQ(results.size(), 1u);
    EXPECT_EQ(registry.registeredCount(), 1u); // only `other` is left
}

TEST_F(CallbackRegistryTest, CasesThatDeliverNothingOrOnce)
{
    struct Case {
        const char* name;
        std::function<void(CallbackRegistry&, const std::string& key)> act; // before the delivery
        std::vector<std::string> delivered;
        size_t left = 0; // registrations still waiting afterwards
    };
    const Case cases[] = {
        {"second post keeps the first result",
         [](CallbackRegistry& r, const std::string& k) {
             r.postResult(k, "first");
             r.postResult(k, "second");
         },
         {"first"}},
        {"owners cleared before the post",
         [](CallbackRegistry& r, const std::string& k) {
             r.clearOwners();
             r.postResult(k, "late");
         },
         {}},
        {"owners cleared after the post",
         [](CallbackRegistry& r, const std::string& k) {
             r.postResult(k, "pending");
             r.clearOwners();
         },
         {}},
        {"removed after the post",
         [](CallbackRegistry& r, const std::string& k) {
             r.postResult(k, "pending");
             r.remove(k);
         },
         {}},
        {"posted while quitting",
         [](CallbackRegistry& r, const std::string& k) {
             appExitingFlag().store(1);
             r.postResult(k, "quitting");
             appExitingFlag().store(0);
         },
         {}},
        {"unknown key",
         [](CallbackRegistry& r, const std::string&) {
             r.postResult("no-such-key", "x");
             r.remove("no-such-key");
         },
         {},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        registry.clearOwners();
        std::vector<std::string> delivered;
        const std::string key =
            registry.registerCallback(&owner, [&](const std::string& r) { delivered.push_back(r); });
        c.act(registry, key);
        spinFor(400);
        EXPECT_EQ(delivered, c.delivered);
        EXPECT_EQ(registry.registeredCount(), c.left);
    }
}

TEST_F(CallbackRegistryTest, CallbackMayUseTheRegistry)
{
    std::vector<std::string> delivered;
    const std::string first = registry.registerCallback(&owner, [&](const std::string& r) {
        delivered.push_back(r);
        const std::string next =
            registry.registerCallback(&owner, [&](const std::string& n) { delivered.push_back(n); });
        registry.postResult(next, "chained");
        registry.remove(std::string("unrelated"));
    });
    postFromWorker(first, "start");
    ASSERT_TRUE(spinUntil([&] { return delivered.size() == 2; }, 3000));
    EXPECT_EQ(delivered, (std::vector<std::string>{"start", "chained"}));
}

TEST_F(CallbackRegistryTest, ManyWorkersPostAtOnce)
{
    constexpr int kWorkers = 16;
    std::atomic<int> delivered{0};
    std::vector<std::string> keys;
    for (int i = 0; i < kWorkers; ++i)
        keys.push_back(registry.registerCallback(&owner, [&](const std::string&) { ++delivered; }));
    std::vector<std::thread> workers;
    for (const std::string& key : keys)
        workers.emplace_back([this, key] {
            for (int i = 0; i < 5; ++i)
                registry.postResult(key, std::to_string(i));
        });
    for (auto& w : workers)
        w.join();
    ASSERT_TRUE(spinUntil([&] { return delivered == kWorkers; }, 3000));
    spinFor(200);
    EXPECT_EQ(delivered, kWorkers);
    EXPECT_EQ(registry.registeredCount(), 0u);
}

} // namespace
