/*
 * Builds a template from its parts and turns its field list into the JSON text kept in storage.
 */
#include "records/Template.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace Kelvra {

Template::Template(std::string uuid_, std::string title_, Icon icon_, std::string categoryUuid_, int64_t updatedAt_,
                   bool deleted_)
    : uuid(std::move(uuid_)), updatedAt(updatedAt_), title(std::move(title_)), icon(std::move(icon_)),
      deleted(deleted_), categoryUuid(std::move(categoryUuid_))
{
}

std::string Template::fieldsToJSONString() const
{
    nlohmann::json list = nlohmann::json::array();
    for (const auto& field : fields)
        list.push_back(field.toJSON());
    // Invalid UTF-8 in a field's text becomes U+FFFD; the library's strict handler would throw
    // instead.
    return list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace Kelvra
