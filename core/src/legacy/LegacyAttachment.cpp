/*
 * Converts an attachment's description between plain members and a small JSON text. One
 * constructor parses stored metadata, the other takes the values as given, and metadataJson writes
 * the same four keys back. The data bytes are moved in and owned by the object; they take no part
 * in the JSON.
 */
#include "legacy/LegacyAttachment.h"

#include "utils/JsonText.h"

#include <nlohmann/json.hpp>

namespace Kelvra {

namespace {

// Accepts 12 and "12" alike. An absent key or another JSON type gives 0, while text that does not
// start with a number makes std::stol throw.
std::int32_t numberOrZero(const nlohmann::json& meta, const char* key)
{
    const auto it = meta.find(key);
    if (it == meta.end())
        return 0;
    if (it->is_number())
        return it->get<std::int32_t>();
    if (it->is_string())
        return static_cast<std::int32_t>(std::stol(it->get<std::string>()));
    return 0;
}

} // namespace

LegacyAttachment::LegacyAttachment(const std::string& uuid, const std::string& cardUuid, const std::string& metadata,
                                   std::int64_t timestamp, std::unique_ptr<SecureMemory::ByteArray> data)
    : uuid(uuid), cardUuid(cardUuid), timestamp(timestamp), data(std::move(data))
{
    const nlohmann::json meta = nlohmann::json::parse(metadata);
    // at() throws when filename or kind is absent; size and order may be missing.
    filename = meta.at("filename").get<std::string>();
    kind = meta.at("kind").get<std::string>();
    size = numberOrZero(meta, "size");
    order = numberOrZero(meta, "order");
}

LegacyAttachment::LegacyAttachment(const std::string& uuid, const std::string& cardUuid, const std::string& filename,
                                   std::int32_t size, const std::string& kind, std::int64_t timestamp,
                                   std::unique_ptr<SecureMemory::ByteArray> data, std::int32_t order)
    : uuid(uuid), cardUuid(cardUuid), filename(filename), size(size), kind(kind), timestamp(timestamp),
      data(std::move(data)), order(order)
{
}

std::string LegacyAttachment::metadataJson() const
{
    return compactJson({{"filename", filename}, {"kind", kind}, {"size", size}, {"order", order}});
}

} // namespace Kelvra
