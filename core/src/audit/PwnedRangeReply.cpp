/*
 * Turns a range service's answer into a small JSON verdict on one hash suffix. Both readers look
 * for the entry whose hash matches and hand its count to verdict. A list without a match means no
 * hit, while a matching entry with a bad count gives the error object.
 */
#include "audit/PwnedRangeReply.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace Kelvra {

namespace {

nlohmann::json unreadable() { return {{"error", true}}; }

nlohmann::json verdict(int64_t count)
{
    if (count <= 0)
        return {{"isPasswordPwned", false}};
    return {{"isPasswordPwned", true}, {"pwnedPasswordCount", count}};
}

std::string upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The whole text as a non-negative decimal number; false otherwise.
bool readCount(std::string text, int64_t& count)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start])))
        ++start;
    // strtoll itself would accept a sign, so "-5" and "+5" are turned away here, as is blank text.
    if (start == text.size() || !std::isdigit(static_cast<unsigned char>(text[start])))
        return false;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str() + start, &end, 10);
    if (errno != 0 || *end != '\0')
        return false;
    count = value;
    return true;
}

} // namespace

nlohmann::json readFirstRangeReply(const std::string& body, std::string_view upperSuffix)
{
    size_t start = 0;
    while (start < body.size()) {
        size_t end = body.find('\n', start);
        if (end == std::string::npos)
            end = body.size();
        std::string line = body.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();

        // Without a colon substr takes the whole line, so a bare suffix still matches and is then
        // reported as unreadable.
        const size_t colon = line.find(':');
        if (upper(line.substr(0, colon)) != upperSuffix)
            continue;
        int64_t count = 0;
        if (colon == std::string::npos || !readCount(line.substr(colon + 1), count))
            return unreadable();
        return verdict(count);
    }
    return verdict(0);
}

nlohmann::json readSecondRangeReply(const std::string& body, std::string_view suffix)
{
    const nlohmann::json reply = nlohmann::json::parse(body, nullptr, false);
    if (reply.is_discarded() || !(reply.is_object() || reply.is_null()))
        return unreadable();
    if (reply.is_null() || !reply.contains("payload"))
        return verdict(0);
    const nlohmann::json& payload = reply["payload"];
    if (!payload.is_array())
        return unreadable();
    for (const nlohmann::json& element : payload) {
        // Elements are checked up to the match, so a malformed one before it spoils the answer and
        // one after it goes unnoticed.
        if (!element.is_object() || !element.contains("hash") || !element["hash"].is_string())
            return unreadable();
        if (element["hash"].get_ref<const std::string&>() != suffix)
            continue;
        const auto times = element.find("n_of_times");
        if (times == element.end() || !times->is_number())
            return unreadable();
        // A fractional count is cut towards zero, so 0.5 becomes 0 and is no hit.
        return verdict(times->is_number_integer() ? times->get<int64_t>() : static_cast<int64_t>(times->get<double>()));
    }
    return verdict(0);
}

} // namespace Kelvra
