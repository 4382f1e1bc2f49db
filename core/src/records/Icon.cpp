#include "records/Icon.h"

#include <nlohmann/json.hpp>

namespace Kelvra {

Icon::Icon(int32_t type_, const std::string& value) : type(type_), file(), uuid(), fav()
{
    if (type_ == BuiltIn)
        file = value;
    else if (type_ == Custom)
        uuid = value;
}

std::string Icon::toJSONString() const
{
    nlohmann::json j;
    j["type"] = type;
    j["image"] = {{"file", file}};
    j["uuid"] = uuid;
    j["fav"] = fav;
    try {
        return j.dump();
    } catch (const nlohmann::json::exception&) {
        // The favicon domain comes from outside; drop it before the other texts.
        j["fav"] = "";
        return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
}

Icon Icon::fromJSON(const nlohmann::json& object)
{
    Icon icon;
    icon.type = object.at("type").get<int32_t>();
    if (auto it = object.find("image"); it != object.end() && !it->is_null())
        icon.file = it->at("file").get<std::string>();
    if (auto it = object.find("fav"); it != object.end() && !it->is_null())
        icon.fav = it->get<std::string>();
    if (auto it = object.find("uuid"); it != object.end() && !it->is_null())
        icon.uuid = it->get<std::string>();
    return icon;
}

Icon Icon::fromJSONString(const std::string& text)
{
    if (text.empty())
        return Icon(BuiltIn, "misc/login");
    try {
        const nlohmann::json j = nlohmann::json::parse(text);
        return fromJSON(j);
    } catch (const nlohmann::json::exception&) {
        return Icon(BuiltIn, "misc/login");
    }
}

} // namespace Kelvra
