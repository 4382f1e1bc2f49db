#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace Driver {

// The driver's standard input, read line by line on a thread of its own so that
// the application's event loop runs while the driver waits for the next line.
class DriverInput {
public:
    DriverInput();
    ~DriverInput();
    DriverInput(const DriverInput&) = delete;
    DriverInput& operator=(const DriverInput&) = delete;

    // The next line; false at the end of the input. Runs the event loop until one is there.
    bool next(std::string& line);

private:
    void read();

    std::mutex mutex_;
    std::deque<std::string> lines_;
    bool ended_ = false;
    std::thread reader_;
};

} // namespace Driver
