#pragma once

namespace Kelvra {

// Hands the free pages of every thread's heap back to the system: what a
// thread frees otherwise stays resident in its own heap until that thread
// allocates again. A few milliseconds; worth it where large transient
// buffers have just been freed and other threads are about to allocate.
void giveBackFreedHeap();

} // namespace Kelvra
