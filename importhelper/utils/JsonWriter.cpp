/*
 * Serialises a JSON value by appending to one output string. writeJson starts with an empty
 * string, appendJson recurses through arrays and objects, and strings and floating-point numbers
 * go through formatters of their own. Values JSON cannot express are replaced rather than
 * reported.
 */
#include "utils/JsonWriter.h"

#include "utils/Utf8.h"

#include <charconv>
#include <cmath>

namespace ImportHelper {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendUnicodeEscape(std::string& out, unsigned code)
{
    out += "\\u";
    out += kHex[(code >> 12) & 0xF];
    out += kHex[(code >> 8) & 0xF];
    out += kHex[(code >> 4) & 0xF];
    out += kHex[code & 0xF];
}

} // namespace

void appendJsonString(std::string& out, std::string_view text)
{
    out += '"';
    // The loop head has no increment because a step covers one ASCII byte or a whole multi-byte
    // sequence.
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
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
            case '<':
            case '>':
            case '&':
                appendUnicodeEscape(out, c);
                break;
            default:
                if (c < 0x20)
                    appendUnicodeEscape(out, c);
                else
                    out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        const Utf8Step step = decodeUtf8(text, i);
        // A negative code point marks bytes that did not decode. Each such step yields one
        // replacement escape, and the index then moves on by the step's length as for valid text.
        if (step.codePoint < 0)
            out += "\\ufffd";
        else if (step.codePoint == 0x2028 || step.codePoint == 0x2029)
            appendUnicodeEscape(out, static_cast<unsigned>(step.codePoint));
        else
            out.append(text.substr(i, step.length));
        i += step.length;
    }
    out += '"';
}

std::string formatDouble(double value)
{
    if (!std::isfinite(value))
        return "null"; // JSON has no spelling for these; never fail the document
    const double magnitude = std::fabs(value);
    // Zero is excluded because it would otherwise count as below 1e-6. So 0.000001 and 1e20 are
    // written in fixed form, while 1e21 becomes 1e+21.
    const bool exponent = magnitude != 0 && (magnitude < 1e-6 || magnitude >= 1e21);
    // Large enough only because of the exponent choice above: a double near the top of its range
    // needs over 300 digits in fixed form.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      exponent ? std::chars_format::scientific : std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    if (exponent) {
        // Two-digit negative exponents lose their leading zero: 1e-07 -> 1e-7.
        const size_t n = text.size();
        // to_chars writes at least two exponent digits. The test matches only an ending such as
        // e-07, so 1e-10 and 1e-100 stay as they are; positive exponents start at 21 here and have
        // no leading zero.
        if (n >= 4 && text[n - 4] == 'e' && text[n - 3] == '-' && text[n - 2] == '0')
            text.erase(n - 2, 1);
    }
    return text;
}

void appendJson(std::string& out, const nlohmann::json& value)
{
    using Type = nlohmann::json::value_t;
    switch (value.type()) {
    // Discarded and binary values have no JSON form, so null keeps the document well formed.
    case Type::null:
    case Type::discarded:
    case Type::binary:
        out += "null";
        break;
    case Type::boolean:
        out += value.get<bool>() ? "true" : "false";
        break;
    case Type::number_integer:
        out += std::to_string(value.get<int64_t>());
        break;
    // Kept apart from the signed case: a value above 9223372036854775807 would come out negative
    // through int64_t.
    case Type::number_unsigned:
        out += std::to_string(value.get<uint64_t>());
        break;
    // Whole values lose their fraction: 3.0 is written as 3.
    case Type::number_float:
        out += formatDouble(value.get<double>());
        break;
    case Type::string:
        appendJsonString(out, value.get_ref<const std::string&>());
        break;
    case Type::array: {
        out += '[';
        bool first = true;
        for (const auto& element : value) {
            if (!first)
                out += ',';
            first = false;
            // Uses one stack frame per nesting level, so the depth of the value bounds the stack
            // needed.
            appendJson(out, element);
        }
        out += ']';
        break;
    }
    case Type::object: {
        out += '{';
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first)
                out += ',';
            first = false;
            // Keys need the same escaping as string values.
            appendJsonString(out, it.key());
            out += ':';
            appendJson(out, it.value());
        }
        out += '}';
        break;
    }
    }
}

std::string writeJson(const nlohmann::json& value)
{
    std::string out;
    appendJson(out, value);
    return out;
}

} // namespace ImportHelper
