#include "records/IconNames.h"

#include "utils/Config.h"
#include "utils/FileUtils.h"
#include "utils/Utility.h"

#include <nlohmann/json.hpp>

#include <map>
#include <memory>

namespace Kelvra {

namespace {

constexpr const char* kDefaultIcon = "misc/login";
constexpr int32_t kDefaultIconId = 21;

std::unique_ptr<std::map<std::string, std::string>>& legacyMap()
{
    static std::unique_ptr<std::map<std::string, std::string>> map;
    return map;
}

bool isOneFileName(const std::string& name)
{
    return !name.empty() && name.front() != '.' && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

} // namespace

std::string builtInWebIconName(const std::string& name)
{
    if (!isOneFileName(name))
        return std::string();
    const std::string path = Config::getInstance().getItemIconsPath() + "web/" + name + ".png";
    return Utility::isFile(path) ? "web/" + name : std::string();
}

bool loadLegacyIconMap(const std::string& path)
{
    auto& map = legacyMap();
    if (!map)
        map = std::make_unique<std::map<std::string, std::string>>();
    const nlohmann::json document = FileUtils::readJSONFromFilePath(path);
    if (document.is_null() || !(document.is_array() || document.is_object()) || document.empty())
        return false;
    for (const auto& element : document) {
        if (!element.is_object())
            continue;
        const auto id = element.find("id");
        const auto icon = element.find("icon");
        if (id == element.end() || icon == element.end() || id->is_null() || icon->is_null() ||
            !id->is_number_integer() || !icon->is_string())
            continue;
        map->emplace(std::to_string(id->get<int32_t>()), icon->get<std::string>());
    }
    return true;
}

std::string legacyIconName(int32_t id)
{
    const auto& map = legacyMap();
    if (!map || map->empty())
        return kDefaultIcon;
    const auto it = map->find(std::to_string(id));
    return it == map->end() ? kDefaultIcon : it->second;
}

int32_t legacyIconId(const std::string& name)
{
    const auto& map = legacyMap();
    if (!map || map->empty())
        return kDefaultIconId;
    for (const auto& [id, icon] : *map)
        if (icon == name)
            return static_cast<int32_t>(std::stol(id));
    return kDefaultIconId;
}

} // namespace Kelvra
