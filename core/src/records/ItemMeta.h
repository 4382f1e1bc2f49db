#pragma once

#include "records/Icon.h"

#include <cstdint>
#include <string>

namespace Kelvra {

// The values of one item row, without fields or note.
class ItemMeta {
public:
    ItemMeta() = default;
    ItemMeta(const std::string& uuid, const std::string& vaultUuid, int64_t createdAt, int64_t metaUpdatedAt,
             int64_t fieldUpdatedAt, const std::string& title, const std::string& subtitle, const Icon& icon,
             int32_t favorite, int32_t trashed, int32_t archived, int32_t deleted, int32_t autoSubmit,
             const std::string& category, const std::string& templateType, int32_t wearable, int32_t usageCount,
             int64_t lastUsed);
    virtual ~ItemMeta() = default;
    ItemMeta(const ItemMeta&) = default;
    ItemMeta& operator=(const ItemMeta&) = default;

    std::string getVaultUuid() const { return vaultUuid; }

    std::string uuid;
    int64_t createdAt = 0;
    int64_t metaUpdatedAt = 0;
    int64_t fieldUpdatedAt = 0;
    std::string title;
    std::string subtitle;
    Icon icon;
    int32_t favorite = 0;
    int32_t trashed = 0;
    int32_t archived = 0;
    int32_t deleted = 0;
    int32_t autoSubmit = 0;
    std::string category;
    std::string templateType;
    int32_t wearable = 0;
    int32_t usageCount = 0;
    int64_t lastUsed = 0;
    // Where the record was read from ("primary" for the primary vault).
    std::string vaultUuid;
    // Set only by the duplicate listing: the key of the group of identical passwords.
    std::string duplicateGroup;
};

} // namespace Kelvra
