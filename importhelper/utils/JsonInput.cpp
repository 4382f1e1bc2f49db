/*
 * Parses JSON text behind a nesting limit and reads members of the parsed values, with failures
 * that name the offending item.
 */
#include "utils/JsonInput.h"

#include "utils/ImportFailure.h"

namespace ImportHelper {

void checkJsonDepth(std::string_view text)
{
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so \" does not end the string. Brackets inside strings
            // do not count: {"a":"[\"["} reaches depth 1.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Depth 200 still passes; the opening bracket that makes it 201 throws.
            if (++depth > kMaxJsonDepth)
                throw ImportFailure::text("The JSON is nested more than " + std::to_string(kMaxJsonDepth) +
                                          " levels deep");
        } else if (c == ']' || c == '}') {
            // Whether brackets match in kind or number is not checked here; that is left to the
            // parser.
            --depth;
        }
    }
}

nlohmann::json parseJsonText(std::string_view text)
{
    // Runs before parsing, so a value that is too deep is never built.
    checkJsonDepth(text);
    return nlohmann::json::parse(text.begin(), text.end());
}

const nlohmann::json* valueOf(const nlohmann::json& record, const char* name)
{
    if (!record.is_object())
        return nullptr;
    const auto found = record.find(name);
    if (found == record.end() || found->is_null())
        return nullptr;
    // Points into the record, so it is valid only while the record lives and the member stays in
    // place.
    return &*found;
}

void kindFailure(const std::string& what, const char* kind, const nlohmann::json& actual)
{
    throw ImportFailure::text(what + " must be " + kind + ", not " + actual.type_name());
}

const nlohmann::json& requireObject(const nlohmann::json& value, const std::string& what)
{
    if (!value.is_object())
        kindFailure(what, "an object", value);
    return value;
}

const nlohmann::json& requireArray(const nlohmann::json& value, const std::string& what)
{
    if (!value.is_array())
        kindFailure(what, "a list", value);
    return value;
}

std::string optionalText(const nlohmann::json& record, const char* name, const std::string& what)
{
    const nlohmann::json* value = valueOf(record, name);
    if (!value)
        return {};
    if (!value->is_string())
        kindFailure(what, "text", *value);
    return value->get<std::string>();
}

// Unlike optionalText, a value of another kind gives false instead of a failure; an empty string
// counts as text.
bool hasText(const nlohmann::json& record, const char* name)
{
    const nlohmann::json* value = valueOf(record, name);
    return value && value->is_string();
}

} // namespace ImportHelper
