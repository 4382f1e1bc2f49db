/*
 * Turns an Icon into compact JSON text and back, with a hand-written fast path each way and the
 * JSON library as fallback. Writing goes direct when the three texts are ASCII; reading first
 * tries a strict match of that same layout and gives whatever does not match to the library
 * parser. The two fast paths must agree on key order and spacing: if only the writer changes,
 * reads still work but drop to the slower parse. Reading from text ends in the built-in default
 * icon when nothing can be parsed, while fromJSON lets the library's exceptions through.
 */
#include "records/Icon.h"

#include <nlohmann/json.hpp>

#include <string>

namespace Kelvra {

// The texts are emptied here because the member defaults would otherwise give a custom icon the
// file "misc/login" as well.
Icon::Icon(int32_t type_, const std::string& value) : type(type_), file(), uuid(), fav()
{
    if (type_ == BuiltIn)
        file = value;
    else if (type_ == Custom)
        uuid = value;
}

namespace {

bool isAscii(const std::string& text)
{
    // Without the cast a signed char holds bytes from 0x80 up as negative numbers, and they would
    // pass as ASCII.
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// Appends the text as a JSON string the way the JSON library dumps ASCII text.
void appendAsciiJsonString(std::string& out, const std::string& text)
{
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            // Control characters without a short escape get four hex digits: byte 0x1b ends in
            // 001b.
            if (static_cast<unsigned char>(c) < 0x20) {
                out += "\\u00";
                out += kHex[(c >> 4) & 0xf];
                out += kHex[c & 0xf];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// Reads the exact text toJSONString writes for ASCII texts without escapes;
// false for anything else, which the JSON library then reads.
class CanonicalReader {
public:
    explicit CanonicalReader(const std::string& text) : text_(text) {}

    bool read(Icon& icon)
    {
        // The chain stops at the first mismatch and may leave the icon half filled, so the caller
        // must drop it on false. The last test refuses trailing text.
        return literal("{\"fav\":\"") && plain(icon.fav) && literal("\",\"image\":{\"file\":\"") && plain(icon.file) &&
               literal("\"},\"type\":") && number(icon.type) && literal(",\"uuid\":\"") && plain(icon.uuid) &&
               literal("\"}") && at_ == text_.size();
    }

private:
    bool literal(const char* expected)
    {
        const size_t n = std::char_traits<char>::length(expected);
        // Compares at most what is left of the text, so a text that ends early is simply unequal.
        if (text_.compare(at_, n, expected) != 0)
            return false;
        at_ += n;
        return true;
    }

    bool plain(std::string& out)
    {
        const size_t start = at_;
        while (at_ < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[at_]);
            if (c == '"')
                break;
            // Escapes need decoding and other bytes need a UTF-8 check, both of which are left to
            // the library.
            if (c == '\\' || c < 0x20 || c >= 0x80)
                return false;
            ++at_;
        }
        out.assign(text_, start, at_ - start);
        // False when the text ended before a closing quote. The quote itself stays unread, because
        // the next literal begins with it.
        return at_ < text_.size();
    }

    bool number(int32_t& out)
    {
        const bool negative = at_ < text_.size() && text_[at_] == '-';
        if (negative)
            ++at_;
        const size_t start = at_;
        int64_t value = 0;
        // Nine digits reach at most 999999999, which fits the result. A tenth digit, as in
        // 2147483647, makes the check below refuse, and the library reads the number.
        while (at_ < text_.size() && at_ - start < 9 && text_[at_] >= '0' && text_[at_] <= '9')
            value = value * 10 + (text_[at_++] - '0');
        const size_t digits = at_ - start;
        // No leading zeros, and short enough to be any 32-bit number.
        if (digits == 0 || (digits > 1 && text_[start] == '0') ||
            (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9'))
            return false;
        out = static_cast<int32_t>(negative ? -value : value);
        return true;
    }

    const std::string& text_;
    size_t at_ = 0;
};

} // namespace

std::string Icon::toJSONString() const
{
    // Every list row carries its icon: plain ASCII texts (the usual case) are
    // written directly, in the library's key order and escapes.
    if (isAscii(file) && isAscii(uuid) && isAscii(fav)) {
        std::string out;
        // 48 is the length of the fixed keys, quotes and braces; the type's digits and any escapes
        // come on top.
        out.reserve(48 + file.size() + uuid.size() + fav.size());
        out += "{\"fav\":";
        appendAsciiJsonString(out, fav);
        out += ",\"image\":{\"file\":";
        appendAsciiJsonString(out, file);
        out += "},\"type\":";
        out += std::to_string(type);
        out += ",\"uuid\":";
        appendAsciiJsonString(out, uuid);
        out += '}';
        return out;
    }
    nlohmann::json j;
    j["type"] = type;
    j["image"] = {{"file", file}};
    j["uuid"] = uuid;
    j["fav"] = fav;
    try {
        return j.dump();
    } catch (const nlohmann::json::exception&) {
        // The favicon domain comes from outside; drop it before the other texts.
        j["fav"] = "";
        // Invalid UTF-8 made the first dump throw; here the library puts replacement characters
        // for such bytes in the file or uuid.
        return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
}

Icon Icon::fromJSON(const nlohmann::json& object)
{
    Icon icon;
    icon.type = object.at("type").get<int32_t>();
    if (auto it = object.find("image"); it != object.end() && !it->is_null())
        icon.file = it->at("file").get<std::string>();
    if (auto it = object.find("fav"); it != object.end() && !it->is_null())
        icon.fav = it->get<std::string>();
    if (auto it = object.find("uuid"); it != object.end() && !it->is_null())
        icon.uuid = it->get<std::string>();
    return icon;
}

Icon Icon::fromJSONString(const std::string& text)
{
    if (text.empty())
        return Icon(BuiltIn, "misc/login");
    Icon canonical;
    if (CanonicalReader(text).read(canonical))
        return canonical;
    try {
        const nlohmann::json j = nlohmann::json::parse(text);
        // Valid JSON that is not an object, such as [1], throws at the lookup of "type" and also
        // ends in the default icon.
        return fromJSON(j);
    } catch (const nlohmann::json::exception&) {
        return Icon(BuiltIn, "misc/login");
    }
}

} // namespace Kelvra
