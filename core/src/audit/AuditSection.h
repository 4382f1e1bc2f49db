#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <stdexcept>

namespace Kelvra {

// The elements of a data-document section: an array's items or an object's
// member values. Any other value is a mistyped section (throws std::runtime_error).
inline void forEachElement(const nlohmann::json& section, const std::function<void(const nlohmann::json&)>& fn)
{
    if (!section.is_array() && !section.is_object())
        throw std::runtime_error("the section is neither an array nor an object");
    for (const auto& element : section)
        fn(element);
}

} // namespace Kelvra
