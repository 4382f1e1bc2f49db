/*
 * Typed readers over parsed JSON for the import code. The keyed readers look a key up with find
 * and let the library's get do the type check, so a wrong type surfaces as its exception. The user
 * id reader instead answers none for what it cannot use. No state is kept between calls.
 */
#include "import/ImportValues.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace Kelvra::ImportValues {

using json = nlohmann::json;

std::string text(const json& object, const char* key, const std::string& fallback)
{
    const auto it = object.find(key);
    return it == object.end() ? fallback : it->get<std::string>();
}

int32_t integer(const json& object, const char* key, int32_t fallback)
{
    const auto it = object.find(key);
    if (it == object.end())
        return fallback;
    if (it->is_boolean())
        return it->get<bool>() ? 1 : 0;
    return static_cast<int32_t>(it->get<int64_t>());
}

// A helper writes null for a time its source lacks; that is no time, not a wrongly typed one.
int64_t time64(const json& object, const char* key, int64_t fallback)
{
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? fallback : it->get<int64_t>();
}

bool has(const json& object, const char* key) { return object.is_object() && object.contains(key); }

std::optional<int32_t> uid(const json& object)
{
    const auto it = object.find("uid");
    if (it == object.end())
        return std::nullopt;
    long long value = 0;
    if (it->is_string()) {
        const std::string& digits = it->get_ref<const std::string&>();
        const char* start = digits.c_str();
        while (std::isspace(static_cast<unsigned char>(*start)))
            ++start;
        // strtoll gives 0 for text without digits, so a digit is required first: "abc" gives none
        // instead of 0, while "12ab" gives 12.
        const char* first = start + ((*start == '+' || *start == '-') ? 1 : 0);
        if (!std::isdigit(static_cast<unsigned char>(*first)))
            return std::nullopt;
        // strtoll sets errno on overflow but does not clear it on success; a stale ERANGE would
        // reject a good number.
        errno = 0;
        value = std::strtoll(start, nullptr, 10);
        if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
            return std::nullopt;
    } else if (it->is_number()) {
        value = static_cast<int32_t>(it->get<int64_t>());
    } else {
        return std::nullopt;
    }
    // Tested after the number branch cuts to 32 bits, so 4294967295 gives none too.
    if (value == -1)
        return std::nullopt;
    return static_cast<int32_t>(value);
}

std::unique_ptr<SecureString> secure(const std::string& value)
{
    auto copy = makeSecureString(nullptr);
    copy->assign(value.data(), value.size());
    return copy;
}

void wrongKind(const json& entry, const char* what)
{
    // 302 is the library's own id for a wrongly typed value, so one handler for json::exception
    // covers both.
    throw json::type_error::create(302, std::string(what) + " must be an object, but is " + entry.type_name(), &entry);
}

} // namespace Kelvra::ImportValues
