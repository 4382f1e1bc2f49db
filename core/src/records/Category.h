#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace Kelvra {

class Template;

// A group of templates. Built-in categories hold their templates; custom ones are stored
// without them (their templates name the category by uuid).
class Category {
public:
    Category() = default;
    Category(std::string uuid, std::string title, std::string icon, int32_t deleted);

    // {"icon", "title", "uuid"}: how a category crosses the command interface.
    nlohmann::json toJSON() const;

    std::vector<std::shared_ptr<Template>> templates;
    std::string uuid;
    std::string title;
    // Built-in: the decimal text of the font icon number; custom: the client's text.
    std::string icon;
    // The stored update time is never read back.
    int64_t updatedAt = 0;
    int32_t deleted = 0;
};

} // namespace Kelvra
