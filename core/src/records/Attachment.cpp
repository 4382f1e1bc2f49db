/*
 * Copies the caller's values into the matching fields without checking them; the size comes in as
 * 32 bits and is widened to the 64-bit field.
 */
#include "records/Attachment.h"

namespace Kelvra {

Attachment::Attachment(const std::string& uuid_, const std::string& itemUuid_, const std::string& name_, int32_t size_,
                       const std::string& mime_, int64_t updatedAt_, int64_t createdAt_, int32_t deleted_,
                       int32_t orde_, int32_t internal_)
    : uuid(uuid_), itemUuid(itemUuid_), name(name_), size(size_), mime(mime_), updatedAt(updatedAt_),
      createdAt(createdAt_), deleted(deleted_), internal(internal_), orde(orde_)
{
}

} // namespace Kelvra
