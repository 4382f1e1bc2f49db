#pragma once

#include <functional>

namespace Kelvra {

// Starts `task` on a thread of its own and returns at once, never waiting for an earlier task:
// the caller may be the application thread. Finished tasks are reaped at each start.
void startSyncTask(std::function<void()> task);
// Waits until every task started so far has ended (tests, shutdown).
void waitForSyncTasks();

} // namespace Kelvra
