/*
 * Builds sync error numbers: type 2, step 3, code -971 gives 203971.
 */
#include "sync/SyncErrorCode.h"

namespace Kelvra {

int makeSyncErrorCode(int remoteType, int step, int code)
{
    const int base = (remoteType * 100 + step) * 1000;
    return code >= 0 ? base + code : base - code;
}

} // namespace Kelvra
