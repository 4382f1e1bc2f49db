#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

namespace Kelvra {

// Values passed from one thread to another through at most `capacity` places:
// a producer that runs ahead waits, so the values in flight stay bounded.
// Either side may close it: the producer when it has no more, the consumer
// when it wants no more.
template <typename T>
class HandoffQueue {
public:
    explicit HandoffQueue(std::size_t capacity) : capacity_(capacity > 0 ? capacity : 1) {}
    HandoffQueue(const HandoffQueue&) = delete;
    HandoffQueue& operator=(const HandoffQueue&) = delete;

    // False once closed: the value is not taken.
    bool push(T value)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        room_.wait(lock, [&] { return closed_ || values_.size() < capacity_; });
        if (closed_)
            return false;
        values_.push_back(std::move(value));
        ready_.notify_one();
        return true;
    }

    // Takes the value only when there is room at once and the queue is open;
    // otherwise it stays with the caller.
    bool tryPush(T& value)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_ || values_.size() >= capacity_)
            return false;
        values_.push_back(std::move(value));
        ready_.notify_one();
        return true;
    }

    // The next value; none once closed and every value before the close is taken.
    std::optional<T> pop()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [&] { return closed_ || !values_.empty(); });
        return takeFrontLocked();
    }

    // The next value if one is there, without waiting.
    std::optional<T> tryPop()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return takeFrontLocked();
    }

    void close()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        ready_.notify_all();
        room_.notify_all();
    }

private:
    std::optional<T> takeFrontLocked()
    {
        if (values_.empty())
            return std::nullopt;
        std::optional<T> value(std::move(values_.front()));
        values_.pop_front();
        room_.notify_one();
        return value;
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable room_;
    std::deque<T> values_;
    std::size_t capacity_;
    bool closed_ = false;
};

} // namespace Kelvra
