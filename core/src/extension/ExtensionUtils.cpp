/*
 * Compares and names what browser extensions send: web fields, forms, command words, page
 * addresses and domain entries. The JSON helpers look keys up through member, which turns an
 * absent key into null, and the two comparisons first demand an object on both sides.
 * title_from_url cuts the result of domainOfUrl with split. Nothing is kept between calls, so they
 * need no order.
 */
#include "extension/ExtensionUtils.h"

#include "extension/ExtensionMessage.h"
#include "utils/DomainOfUrl.h"
#include "utils/Log.h"
#include "utils/TextCase.h"
#include "utils/Url.h"

#include <algorithm>

namespace Kelvra {
namespace ExtensionUtils {

namespace {
constexpr const char* kTag = "ExtensionUtils";

// The value of a key in an object; a field that is not an object is the caller's type error.
const nlohmann::json* member(const nlohmann::json& object, const char* key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

void requireObjects(const nlohmann::json& a, const nlohmann::json& b)
{
    // On a value that is not an object, find just reports end and the comparisons would answer
    // false; throwing keeps bad input apart from a real mismatch.
    if (!a.is_object() || !b.is_object())
        throw nlohmann::json::type_error::create(302, "type must be object", nullptr);
}
} // namespace

bool check_if_two_webfield_identical(const nlohmann::json& a, const nlohmann::json& b)
{
    requireObjects(a, b);
    int same = 0;
    for (const char* key : {"htmlID", "htmlName", "htmlClass", "htmlType", "htmlLabel"}) {
        const nlohmann::json* x = member(a, key);
        const nlohmann::json* y = member(b, key);
        if (x && y && x->is_string() && y->is_string() && *x == *y)
            ++same;
    }
    // A key missing on either side counts as different, while two equal empty texts count as a
    // match. Fields that agree only on htmlClass and htmlType reach 2 and are not identical.
    const bool identical = same >= 3;
    KLOG(LogDebug, kTag) << "issame:" << identical;
    return identical;
}

bool check_if_same_host(const nlohmann::json& oldForm, const nlohmann::json& newForm)
{
    requireObjects(oldForm, newForm);
    const nlohmann::json* oldLocation = member(oldForm, "location");
    const nlohmann::json* newLocation = member(newForm, "location");
    // Two forms that both lack a location are not taken as the same host. A location that is
    // neither null nor text gets past this test and makes get throw a type_error.
    if (!oldLocation || !newLocation || oldLocation->is_null() || newLocation->is_null())
        return false;
    Url oldUrl(oldLocation->get<std::string>());
    Url newUrl(newLocation->get<std::string>());
    if (oldUrl.host() == newUrl.host())
        return true;
    KLOG(LogDebug, kTag) << "Oldhost:" << oldUrl.host() << "New host:" << newUrl.host();
    return false;
}

std::string get_webfield_label(const nlohmann::json& field)
{
    for (const char* key : {"htmlLabel", "htmlPlaceholder", "htmlName"}) {
        const nlohmann::json* value = member(field, key);
        if (value && value->is_string())
            return value->get<std::string>();
    }
    return {};
}

bool is_action_command(const std::string& command)
{
    return command == ExtensionWords::kBrowserActionClick || command == ExtensionWords::kShortcutPressed;
}

std::string title_from_url(const std::string& address)
{
    const std::vector<std::string> pieces = split(domainOfUrl(address, false), ".");
    return pieces.empty() ? std::string("Login") : capitaliseFirst(pieces.front());
}

std::vector<std::string> split(const std::string& text, const std::string& delimiters)
{
    std::vector<std::string> pieces;
    std::string::size_type start = 0;
    while (start < text.size()) {
        const auto end = text.find_first_of(delimiters, start);
        const auto stop = end == std::string::npos ? text.size() : end;
        // Neighbouring delimiters give an empty run, which is dropped: "a..b" cut at "." yields
        // "a" and "b".
        if (stop > start)
            pieces.push_back(text.substr(start, stop - start));
        start = stop + 1;
    }
    return pieces;
}

bool containsText(const std::vector<std::string>& list, const std::string& text)
{
    return std::find(list.begin(), list.end(), text) != list.end();
}

bool isExcludedDomainMatch(const std::string& entry, const std::string& pageHost, bool keepPort)
{
    // Only the entry is reduced here, so pageHost must already be in the form domainOfUrl gives
    // for the same keepPort.
    return domainOfUrl(entry, keepPort) == pageHost;
}

} // namespace ExtensionUtils
} // namespace Kelvra
