/*
 * Sorts sync error numbers by their last three digits, whatever their sign.
 */
#include "unlock/prompt/SyncErrors.h"

#include <cstdlib>

namespace {
// For -302991 abs gives 302991 and the remainder is 991, a resolvable code.
int underlyingCode(int errorNumber) { return std::abs(errorNumber) % 1000; }
} // namespace

bool isResolvableSyncError(int errorNumber)
{
    const int code = underlyingCode(errorNumber);
    return code == 985 || code == 989 || code == 991;
}

bool isHostNotResolvedSyncError(int errorNumber) { return underlyingCode(errorNumber) == 6; }
