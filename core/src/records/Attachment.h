#pragma once

#include <cstdint>
#include <string>

namespace Kelvra {

// One attachment row without its bytes.
struct Attachment {
    std::string uuid;
    std::string itemUuid;
    std::string name;
    int64_t size = 0;
    int32_t orde = 0;
    std::string mime;
    int64_t updatedAt = 0;
    int64_t createdAt = 0;
    int32_t deleted = 0;
    // 1 bytes in the row, 0 bytes in the attachment's own file, -1 not stored yet.
    int32_t internal = -1;
};

} // namespace Kelvra
