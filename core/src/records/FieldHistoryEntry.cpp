/*
 * Builds a history entry, swapping a null value for the result of makeSecureString(nullptr).
 */
#include "records/FieldHistoryEntry.h"

#include <utility>

namespace Kelvra {

FieldHistoryEntry::FieldHistoryEntry(std::unique_ptr<SecureString> v, int64_t time)
    : value(v ? std::move(v) : makeSecureString(nullptr)), updatedAt(time)
{
}

} // namespace Kelvra
