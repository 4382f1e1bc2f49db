#include "cmd/ItemListReaders.h"

#include "settings/SecureSettings.h"

#include <nlohmann/json.hpp>

#include <map>
#include <vector>

namespace Kelvra {

const nlohmann::json* arrayMember(const nlohmann::json& data, const char* key)
{
    const auto it = data.find(key);
    return it != data.end() && it->is_array() ? &*it : nullptr;
}

int32_t identicalEntryCount(const std::string& scope)
{
    std::map<std::string, std::vector<std::string>> groups;
    SecureSettings::instance().get_identical_passwords_for_vault(groups, scope);
    int32_t count = 0;
    for (const auto& group : groups)
        count += static_cast<int32_t>(group.second.size());
    return count;
}

} // namespace Kelvra
