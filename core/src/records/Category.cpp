/*
 * Builds a category from moved-in texts and writes its icon, title and uuid as JSON, leaving out
 * templates, updatedAt and deleted.
 */
#include "records/Category.h"

#include "records/Template.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace Kelvra {

Category::Category(std::string uuid_, std::string title_, std::string icon_, int32_t deleted_)
    : uuid(std::move(uuid_)), title(std::move(title_)), icon(std::move(icon_)), deleted(deleted_)
{
}

nlohmann::json Category::toJSON() const { return {{"icon", icon}, {"title", title}, {"uuid", uuid}}; }

} // namespace Kelvra
