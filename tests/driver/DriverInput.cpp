#include "DriverInput.h"

#include "DriverEventLoop.h"

#include <iostream>

namespace Driver {

DriverInput::DriverInput()
{
    // A read must not flush standard output from the reader thread while another thread prints.
    std::cin.tie(nullptr);
    reader_ = std::thread([this] { read(); });
}

// Only reached at the end of the input: the driver reads until then.
DriverInput::~DriverInput()
{
    if (reader_.joinable())
        reader_.join();
}

void DriverInput::read()
{
    std::string line;
    while (std::getline(std::cin, line)) {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(line);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
}

bool DriverInput::next(std::string& line)
{
    runEventLoopUntil(
        [this] {
            std::lock_guard<std::mutex> lock(mutex_);
            return ended_ || !lines_.empty();
        },
        -1);
    std::lock_guard<std::mutex> lock(mutex_);
    if (lines_.empty())
        return false;
    line = std::move(lines_.front());
    lines_.pop_front();
    return true;
}

} // namespace Driver
