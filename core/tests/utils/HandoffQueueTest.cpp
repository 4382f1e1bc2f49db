#include "utils/HandoffQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace Kelvra;

namespace {

// The producer is held at the capacity and the consumer takes every value in
// order, including those still queued when the producer closed.
TEST(HandoffQueue, ValuesArriveInOrderAndTheProducerWaitsAtTheCapacity)
{
    HandoffQueue<std::unique_ptr<int>> queue(2);
    std::atomic<int> pushed{0};
    std::thread producer([&] {
        for (int i = 0; i < 50; ++i) {
            ASSERT_TRUE(queue.push(std::make_unique<int>(i)));
            ++pushed;
        }
        queue.close();
    });
    std::vector<int> taken;
    while (auto value = queue.pop()) {
        // At most the capacity ahead of the consumer, and the one it is pushing.
        EXPECT_LE(pushed.load() - static_cast<int>(taken.size()), 3);
        taken.push_back(**value);
    }
    producer.join();
    ASSERT_EQ(taken.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(taken[i], i);
}

// A consumer that wants no more releases a producer waiting for room, and
// every later push is refused.
TEST(HandoffQueue, ACloseByTheConsumerReleasesAWaitingProducer)
{
    HandoffQueue<int> queue(1);
    std::atomic<int> refused{0};
    std::thread producer([&] {
        for (int i = 0; i < 5; ++i)
            if (!queue.push(i))
                ++refused;
    });
    ASSERT_EQ(queue.pop(), 0);
    queue.close();
    producer.join();
    EXPECT_GE(refused.load(), 3);
    EXPECT_FALSE(queue.push(9));
}

TEST(HandoffQueue, ACloseWithNothingQueuedReleasesAWaitingConsumer)
{
    HandoffQueue<int> queue(4);
    std::thread closer([&] { queue.close(); });
    EXPECT_FALSE(queue.pop().has_value());
    closer.join();
}

// The non-waiting forms: a value that finds no room (or a closed queue) stays
// with the caller, and an empty queue gives nothing at once; a value taken
// by tryPop makes room for a waiting producer.
TEST(HandoffQueue, TheNonWaitingFormsLeaveTheValueWithTheCaller)
{
    HandoffQueue<std::unique_ptr<int>> queue(1);
    EXPECT_FALSE(queue.tryPop().has_value());
    auto first = std::make_unique<int>(1);
    ASSERT_TRUE(queue.tryPush(first));
    EXPECT_FALSE(first);
    auto second = std::make_unique<int>(2);
    EXPECT_FALSE(queue.tryPush(second));
    ASSERT_TRUE(second) << "no room: the value stays";
    std::thread producer([&] { EXPECT_TRUE(queue.push(std::make_unique<int>(3))); });
    auto taken = queue.tryPop();
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(**taken, 1);
    producer.join();
    EXPECT_EQ(**queue.pop(), 3);
    queue.close();
    EXPECT_FALSE(queue.tryPush(second));
    EXPECT_TRUE(second) << "closed: the value stays";
    EXPECT_FALSE(queue.tryPop().has_value());
}

} // namespace
