/*
 * Asks glibc to trim its heaps; elsewhere the call does nothing.
 */
#include "utils/FreedHeap.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Kelvra {

void giveBackFreedHeap()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace Kelvra
