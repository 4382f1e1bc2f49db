#pragma once

#include <cstdint>
#include <string>

namespace Kelvra {

// One attachment row without its bytes.
class Attachment {
public:
    // Where the bytes are kept.
    enum Storage : int32_t { Unknown = -1, InFile = 0, Inline = 1 };

    Attachment() = default;
    // The order comes before the storage kind here, unlike the members.
    Attachment(const std::string& uuid, const std::string& itemUuid, const std::string& name, int32_t size,
               const std::string& mime, int64_t updatedAt, int64_t createdAt, int32_t deleted, int32_t orde,
               int32_t internal);

    std::string uuid;
    std::string itemUuid;
    std::string name;
    int32_t size = 0;
    std::string mime;
    int64_t updatedAt = 0;
    int64_t createdAt = 0;
    int32_t deleted = 0;
    // Unknown for records built from documents or former data: storing decides by size.
    int32_t internal = Unknown;
    int32_t orde = 0; // position among the item's attachments
};

} // namespace Kelvra
