#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Kelvra {

// The catalogue resource of the interface language, "<folder>templates_<code>.json".
// A language setting other than "default" names the code; for "default" the first system
// interface language is tried, then the part before its first "-" or else before its first
// "_". A code without a resource falls back to English ("templates_en.json").
std::string catalogueResourceForLanguage(const std::string& languageSetting,
                                         const std::vector<std::string>& systemLanguages,
                                         const std::function<bool(const std::string& path)>& resourceExists,
                                         const std::string& folder = ":/resources/");

} // namespace Kelvra
