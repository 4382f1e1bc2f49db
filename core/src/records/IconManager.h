#pragma once

#include "utils/SecureMemory.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace Kelvra {

// One custom icon written out as an image file for the screens.
struct CustomIconFile {
    int64_t updatedAt = 0;
    std::string path;
    std::string uuid;
};

// The vault's custom icon images (table custom_icon) on its borrowed connection.
class IconManager {
public:
    explicit IconManager(sqlite3* connection);

    bool createTable();
    // Replaces a row of the same uuid, a deleted one included.
    bool addOrUpdateIcon(const std::string& uuid, const SecureMemory::ByteArray* data, int32_t type, int64_t updatedAt);
    // Empties the image and marks the row deleted; written image files stay.
    bool deleteIcon(const std::string& uuid);
    // Null when there is no live icon of that uuid.
    std::unique_ptr<SecureMemory::ByteArray> getIconData(const std::string& uuid);
    std::vector<std::string> getAllCustomIconUuids();
    // Live icons of the type with an image, each written to <temp>/<uuid>.png
    // when no file is there yet. Only lower-case uuids become file names.
    std::vector<CustomIconFile> getAllCustomIcons(int32_t type);
    // The image file of one icon, written when missing; "" when there is none.
    std::string getCustomIconPath(const std::string& uuid);
    // Removes the written image file of the uuid, so that the next request
    // writes it again from a vault's current row. The file is shared by every
    // vault: a replaced or deleted image must not keep being served.
    static bool removeCachedIcon(const std::string& uuid);
    // Custom icons that non-deleted items name but the table lacks; one entry per item.
    std::vector<std::string> getMissingCustomIconUuids();

    const std::string& lastError() const { return lastError_; }

private:
    sqlite3* connection_;
    std::string lastError_;
};

} // namespace Kelvra
