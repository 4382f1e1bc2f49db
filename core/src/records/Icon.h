#pragma once

#include <cstdint>
#include <string>

namespace Kelvra {

// The icon an item shows: a built-in image named by its file, or a custom
// image named by its uuid, plus the domain whose favicon the item shows.
struct Icon {
    enum Type : int32_t { BuiltIn = 1, Custom = 2 };

    int32_t type = BuiltIn;
    std::string file = "misc/login";
    std::string uuid;
    std::string fav;

    // Compact JSON with "type", "image" {"file"}, "uuid" and "fav"; never fails.
    std::string toJSONString() const;
    // An empty or unreadable text gives the default icon; never fails.
    static Icon fromJSONString(const std::string& text);

    bool operator==(const Icon& other) const
    {
        return type == other.type && file == other.file && uuid == other.uuid && fav == other.fav;
    }
};

} // namespace Kelvra
