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

} // namespace
