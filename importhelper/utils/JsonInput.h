#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace ImportHelper {

// Deeper exports do not exist; the bound keeps every later walk over a value
// (copying, writing) far from the end of the stack.
constexpr int kMaxJsonDepth = 200;

// Throws ImportFailure when the text nests arrays and objects deeper than
// kMaxJsonDepth; counted without parsing.
void checkJsonDepth(std::string_view text);

// Parses JSON text; throws the parser's failure, or ImportFailure when the
// text nests deeper than kMaxJsonDepth.
nlohmann::json parseJsonText(std::string_view text);

// Reading members of a parsed record. An absent member and a null one are
// alike: "no value".
const nlohmann::json* valueOf(const nlohmann::json& record, const char* name);
// The record itself must be an object; `what` names it in the failure.
const nlohmann::json& requireObject(const nlohmann::json& value, const std::string& what);
const nlohmann::json& requireArray(const nlohmann::json& value, const std::string& what);
// The member's text; throws when it has a value of another kind. Nothing
// (empty) when it has no value.
std::string optionalText(const nlohmann::json& record, const char* name, const std::string& what);
bool hasText(const nlohmann::json& record, const char* name);
// A failed kind check: "<what> must be <kind>, not <actual kind>".
[[noreturn]] void kindFailure(const std::string& what, const char* kind, const nlohmann::json& actual);

} // namespace ImportHelper
