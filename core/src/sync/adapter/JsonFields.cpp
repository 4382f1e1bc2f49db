/*
 * Reads fields out of service answers without throwing on a missing key or an unexpected type.
 * parseBody and parseResult turn text into JSON with parse exceptions switched off; text, number
 * and child then pick single values from it.
 */
#include "sync/adapter/JsonFields.h"

#include <cstdlib>

namespace Kelvra {
namespace JsonFields {

using json = nlohmann::json;

std::string text(const json& object, const char* key)
{
    if (!object.is_object())
        return {};
    const auto value = object.find(key);
    return value != object.end() && value->is_string() ? value->get<std::string>() : std::string();
}

std::int64_t number(const json& object, const char* key, std::int64_t fallback)
{
    if (!object.is_object())
        return fallback;
    const auto value = object.find(key);
    if (value == object.end())
        return fallback;
    if (value->is_number_unsigned())
        return static_cast<std::int64_t>(value->get<std::uint64_t>());
    if (value->is_number_integer())
        return value->get<std::int64_t>();
    if (value->is_number_float())
        return static_cast<std::int64_t>(value->get<double>());
    if (value->is_string()) {
        const std::string digits = value->get<std::string>();
        char* end = nullptr;
        // The whole text has to parse: "3600" gives 3600, while "12ab" stops strtoll at the "a"
        // and an empty text holds no number, so both give the fallback.
        const long long parsed = std::strtoll(digits.c_str(), &end, 10);
        if (!digits.empty() && end && *end == '\0')
            return parsed;
    }
    return fallback;
}

const json& child(const json& object, const char* key)
{
    // Shared null, static because the function returns a reference. A child that is found refers
    // into `object`, so it is valid only while that object lives unchanged.
    static const json none;
    if (!object.is_object())
        return none;
    const auto value = object.find(key);
    return value != object.end() && (value->is_object() || value->is_array()) ? *value : none;
}

json parseBody(const std::string& body)
{
    json parsed = json::parse(body, nullptr, false);
    return parsed.is_discarded() ? json(body) : parsed;
}

json parseResult(const std::string& text)
{
    json parsed = json::parse(text, nullptr, false);
    return parsed.is_object() ? parsed : json::object();
}

} // namespace JsonFields
} // namespace Kelvra
