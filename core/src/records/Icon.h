#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>

namespace Kelvra {

// The icon an item shows: a built-in image named by its file, or a custom
// image named by its uuid, plus the domain whose favicon the item shows.
struct Icon {
    enum Type : int32_t { BuiltIn = 1, Custom = 2 };

    Icon() = default;
    // The value is the file of a built-in icon or the uuid of a custom one;
    // any other type keeps neither.
    Icon(int32_t type, const std::string& value);

    int32_t type = BuiltIn;
    std::string file = "misc/login";
    std::string uuid;
    std::string fav;

    // Compact JSON with "fav", "image" {"file"}, "type" and "uuid"; never fails.
    std::string toJSONString() const;
    // Absent keys keep the default icon's values. Throws the JSON library's
    // type error when "type" is missing or a member has the wrong kind.
    static Icon fromJSON(const nlohmann::json& object);
    // An empty or unreadable text gives the default icon; never fails.
    static Icon fromJSONString(const std::string& text);

    bool operator==(const Icon& other) const
    {
        return type == other.type && file == other.file && uuid == other.uuid && fav == other.fav;
    }
};

} // namespace Kelvra
