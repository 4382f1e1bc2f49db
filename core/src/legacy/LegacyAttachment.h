#pragma once

#include "utils/SecureMemory.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Kelvra {

// An attachment row of a former-generation file; its metadata is the JSON
// text {"filename", "kind", "size", "order"}.
struct LegacyAttachment {
    // Parses the metadata strictly: throws the JSON library's error.
    LegacyAttachment(const std::string& uuid, const std::string& cardUuid, const std::string& metadata,
                     std::int64_t timestamp, std::unique_ptr<SecureMemory::ByteArray> data);
    LegacyAttachment(const std::string& uuid, const std::string& cardUuid, const std::string& filename,
                     std::int32_t size, const std::string& kind, std::int64_t timestamp,
                     std::unique_ptr<SecureMemory::ByteArray> data, std::int32_t order);

    std::string metadataJson() const;

    std::string uuid;
    std::string cardUuid;
    std::string filename;
    std::int32_t size = 0;
    std::string kind;
    std::int64_t timestamp = 0;
    std::unique_ptr<SecureMemory::ByteArray> data;
    std::int32_t order = 0;
};

} // namespace Kelvra
