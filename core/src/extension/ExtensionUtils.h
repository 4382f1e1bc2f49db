#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace Kelvra {

// Stateless helpers over the web fields and forms that browser extensions send.
namespace ExtensionUtils {

// The same field of a page: at least 3 of htmlID, htmlName, htmlClass,
// htmlType and htmlLabel are texts equal in both.
bool check_if_two_webfield_identical(const nlohmann::json& a, const nlohmann::json& b);
// Both forms' "location" parse to the same host; Url::parse_error reaches the caller.
bool check_if_same_host(const nlohmann::json& oldForm, const nlohmann::json& newForm);
// The first text of htmlLabel, htmlPlaceholder and htmlName; "" when none.
std::string get_webfield_label(const nlohmann::json& field);
bool is_action_command(const std::string& command);
// The first label of the page's registrable domain, capitalised; "Login" when none.
std::string title_from_url(const std::string& address);
// The non-empty runs between any of the delimiter characters.
std::vector<std::string> split(const std::string& text, const std::string& delimiters);
bool containsText(const std::vector<std::string>& list, const std::string& text);
bool isExcludedDomainMatch(const std::string& entry, const std::string& pageHost, bool keepPort);

} // namespace ExtensionUtils
} // namespace Kelvra
