#include "records/Icon.h"

#include <nlohmann/json.hpp>

namespace Kelvra {

std::string Icon::toJSONString() const
{
    nlohmann::json j;
    j["type"] = type;
    j["image"] = {{"file", file}};
    j["uuid"] = uuid;
    j["fav"] = fav;
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Icon Icon::fromJSONString(const std::string& text)
{
    Icon icon;
    if (text.empty())
        return icon;
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object())
        return icon;
    // Members of the wrong type keep their defaults rather than failing the whole icon.
    if (auto it = j.find("type"); it != j.end() && it->is_number_integer())
        icon.type = it->get<int32_t>();
    if (auto it = j.find("image"); it != j.end() && it->is_object()) {
        if (auto f = it->find("file"); f != it->end() && f->is_string())
            icon.file = f->get<std::string>();
    }
    if (auto it = j.find("uuid"); it != j.end() && it->is_string())
        icon.uuid = it->get<std::string>();
    if (auto it = j.find("fav"); it != j.end() && it->is_string())
        icon.fav = it->get<std::string>();
    return icon;
}

} // namespace Kelvra
