/*
 * Gives the lists and counts a pointer into the request's array, valid while `data` lives, and the
 * identical-password count from the secure settings.
 */
#include "cmd/ItemListReaders.h"

#include "settings/SecureSettings.h"

#include <nlohmann/json.hpp>

namespace Kelvra {

const nlohmann::json* arrayMember(const nlohmann::json& data, const char* key)
{
    const auto it = data.find(key);
    return it != data.end() && it->is_array() ? &*it : nullptr;
}

int32_t identicalEntryCount(const std::string& scope)
{
    return SecureSettings::instance().countIdenticalPasswordEntries(scope);
}

} // namespace Kelvra
