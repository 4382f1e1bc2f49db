#pragma once

#include <functional>

namespace Kelvra {

// True on the thread of the application object (also when there is none: nothing else can run
// the engine's callbacks then).
bool onAppThread();
// Runs `fn` on the application thread: at once when called there, else queued in order behind
// what was queued before. Without an application object it runs at once.
void runOnAppThread(std::function<void()> fn);

} // namespace Kelvra
