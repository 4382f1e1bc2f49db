#pragma once

#include "utils/SecureMemory.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace Kelvra {

// The vault's custom icon images (table custom_icon) on its borrowed connection.
class IconManager {
public:
    explicit IconManager(sqlite3* connection);

    bool createTable();
    // Replaces a row of the same uuid, a deleted one included.
    bool addOrUpdateIcon(const std::string& uuid, const SecureMemory::ByteArray* data, int32_t type, int64_t updatedAt);
    // Null when there is no live icon of that uuid.
    std::unique_ptr<SecureMemory::ByteArray> getIconData(const std::string& uuid);
    std::vector<std::string> getAllCustomIconUuids();
    // Custom icons that non-deleted items name but the table lacks; one entry per item.
    std::vector<std::string> getMissingCustomIconUuids();

    const std::string& lastError() const { return lastError_; }

private:
    sqlite3* connection_;
    std::string lastError_;
};

} // namespace Kelvra
