#include "utils/ThreadSignalStack.h"

#include <csignal>

namespace Kelvra {

ThreadSignalStack::ThreadSignalStack()
{
    stack_t current{};
    // A thread that already has one (set by whoever started it) keeps it.
    if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE))
        return;
    memory_ = std::make_unique<char[]>(kBytes);
    stack_t stack{};
    stack.ss_sp = memory_.get();
    stack.ss_size = kBytes;
    active_ = ::sigaltstack(&stack, nullptr) == 0;
}

ThreadSignalStack::~ThreadSignalStack()
{
    if (!active_)
        return;
    // The memory goes with the object: the thread must not keep pointing at it.
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    ::sigaltstack(&off, nullptr);
}

} // namespace Kelvra
