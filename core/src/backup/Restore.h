#pragma once

#include "utils/SecureMemory.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace Kelvra {

// What a backup file holds, unpacked for the restore that follows.
class Restore {
public:
    enum ErrorCode : int {
        NotAnArchive = -994,  // neither a zip archive nor a ".kelvradbsync" file
        UnknownLayout = -980, // a zip archive without any of the known entries
        NoUsableInfo = -995,  // no description and no splittable sync file
    };

    // Unpacks into T + "restore/" (emptied first) and answers {"backup_info",
    // "backup_temp_path", "success"} or {"error_code", "success": false}.
    // Reads the current archives, archives of one vault's sync file (at the
    // root or in "Kelvra/") and a bare sync file. Vault folders are named only
    // by vault uuids: an archive naming anything else is refused.
    static nlohmann::json getBackupInfoFromFilePath(const std::string& backupPath, const std::string& tempFolder);

    // Unpacks zipped bytes into a private folder below T and returns the
    // content of its single file; null when that is not what the bytes hold.
    // Nothing of the unpacking is left behind.
    static std::unique_ptr<SecureMemory::ByteArray> unzip(const unsigned char* bytes, size_t length,
                                                          const std::string& tempFolder);
};

} // namespace Kelvra
