/*
 * Writes JSON values as compact text and measures nesting in one pass over raw characters, without
 * parsing or checking validity.
 */
#include "utils/JsonText.h"

namespace Kelvra {

std::string compactJson(const nlohmann::json& value)
{
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool jsonNestsDeeperThan(const std::string& text, int maxDepth)
{
    return jsonNestsDeeperThan(text.data(), text.size(), maxDepth);
}

bool jsonNestsDeeperThan(const char* text, size_t size, int maxDepth)
{
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < size; ++i) {
        const char c = text[i];
        if (inString) {
            // Skipping the escaped character keeps \" from ending the string early.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With maxDepth 1, "[[1]]" reaches depth 2 at its second bracket and returns at once.
            if (++depth > maxDepth)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

} // namespace Kelvra
