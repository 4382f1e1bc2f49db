#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>

// Runs a call into a foreign library on a thread of its own and waits at most
// `limit` for it: a call that hangs costs a thread, never the caller.
template <typename R, typename F>
std::optional<R> callWithTimeout(F call, std::chrono::milliseconds limit)
{
    auto task = std::make_shared<std::packaged_task<R()>>(std::move(call));
    std::future<R> result = task->get_future();
    std::thread([task] { (*task)(); }).detach();
    if (result.wait_for(limit) != std::future_status::ready)
        return std::nullopt;
    return result.get();
}
