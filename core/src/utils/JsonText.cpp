#include "utils/JsonText.h"

namespace Kelvra {

std::string compactJson(const nlohmann::json& value)
{
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace Kelvra
