#include "records/Folder.h"

namespace Kelvra {

Folder::Folder(const std::string& uuid_, const std::string& title_, const std::string& parentUuid_,
               const std::string& icon_, int64_t updatedAt_, bool deleted_)
    : uuid(uuid_), title(title_), parentUuid(parentUuid_), icon(icon_), deleted(deleted_), updatedAt(updatedAt_)
{
}

} // namespace Kelvra
