#pragma once

#include <cstddef>
#include <memory>

namespace Kelvra {

// An alternate signal stack for the calling thread while the object lives, so that a
// handler of fatal signals installed with SA_ONSTACK still runs when this thread
// overflows its own stack. The alternate stack is a per-thread setting: every thread
// that runs deep work on outside input needs one.
class ThreadSignalStack {
public:
    static constexpr size_t kBytes = 64u * 1024u;

    ThreadSignalStack();
    ~ThreadSignalStack();
    ThreadSignalStack(const ThreadSignalStack&) = delete;
    ThreadSignalStack& operator=(const ThreadSignalStack&) = delete;

    bool active() const { return active_; }

private:
    std::unique_ptr<char[]> memory_;
    bool active_ = false;
};

} // namespace Kelvra
