/*
 * Keeps one process-wide map between icon ids and file names and serves look-ups in both
 * directions. A load reads the whole file into a local map before it takes the lock and merges, so
 * readers wait only for the merge. The look-ups take the same lock and return copies.
 */
#include "records/LegacyIconMap.h"

#include "utils/FileUtils.h"

#include <nlohmann/json.hpp>

#include <map>
#include <mutex>

namespace Kelvra {

namespace {

constexpr const char* kDefaultFile = "misc/login";
constexpr int32_t kDefaultId = 21;

struct LegacyIcons {
    std::mutex mutex;
    // Keyed by the decimal text of the id, as the stored map is.
    std::map<std::string, std::string> names;
};

LegacyIcons& legacyIcons()
{
    static LegacyIcons* icons = new LegacyIcons(); // outlives readers during process exit
    return *icons;
}

} // namespace

bool loadLegacyIconMap(const std::string& path)
{
    const nlohmann::json document = FileUtils::readJSONFromFilePath(path);
    if (document.is_null() || ((document.is_array() || document.is_object()) && document.empty()))
        return false;
    std::map<std::string, std::string> read;
    // A non-empty object counts as loaded but adds nothing, since only arrays are read.
    if (document.is_array()) {
        for (const auto& entry : document) {
            if (!entry.is_object())
                continue;
            const auto id = entry.find("id");
            const auto icon = entry.find("icon");
            if (id == entry.end() || icon == entry.end() || id->is_null() || icon->is_null())
                continue;
            // A value of the wrong type throws here, while the shared map is still untouched.
            read.emplace(std::to_string(id->get<int32_t>()), icon->get<std::string>());
        }
    }
    LegacyIcons& icons = legacyIcons();
    std::lock_guard<std::mutex> lock(icons.mutex);
    for (auto& [id, name] : read)
        icons.names.emplace(id, std::move(name)); // the first value of an id stays
    return true;
}

std::string legacyIconName(int32_t id)
{
    LegacyIcons& icons = legacyIcons();
    std::lock_guard<std::mutex> lock(icons.mutex);
    const auto it = icons.names.find(std::to_string(id));
    return it == icons.names.end() ? kDefaultFile : it->second;
}

// Walks the map in the text order of the ids, where "10" comes before "9": if both carry the name,
// 10 is returned.
int32_t legacyIconId(const std::string& name)
{
    LegacyIcons& icons = legacyIcons();
    std::lock_guard<std::mutex> lock(icons.mutex);
    for (const auto& [id, mapped] : icons.names)
        if (mapped == name)
            return static_cast<int32_t>(std::stol(id));
    return kDefaultId;
}

} // namespace Kelvra
