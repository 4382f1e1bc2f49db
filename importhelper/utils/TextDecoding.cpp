/*
 * Brings UTF-16 input to UTF-8 and makes an XML declaration agree with that. sniffUtf16 reports
 * the byte order, decodeUtf16 converts the bytes, and declareUtf8 replaces the old encoding name,
 * which XmlTree::parse would refuse if it were anything but utf-8.
 */
#include "utils/TextDecoding.h"

#include "utils/Utf8.h"

namespace ImportHelper {

Utf16Order sniffUtf16(std::string_view content)
{
    if (content.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(content[0]);
        const auto b1 = static_cast<unsigned char>(content[1]);
        if (b0 == 0xFE && b1 == 0xFF)
            return Utf16Order::BigEndian;
        if (b0 == 0xFF && b1 == 0xFE)
            return Utf16Order::LittleEndian;
    }
    return Utf16Order::None;
}

std::string decodeUtf16(std::string_view bytes, Utf16Order order)
{
    size_t at = 0;
    if (bytes.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(bytes[0]);
        const auto b1 = static_cast<unsigned char>(bytes[1]);
        if (b0 == 0xFF && b1 == 0xFE) {
            order = Utf16Order::LittleEndian;
            at = 2;
        } else if (b0 == 0xFE && b1 == 0xFF) {
            order = Utf16Order::BigEndian;
            at = 2;
        }
    }
    // With no byte-order mark, Utf16Order::None is read as little-endian.
    const bool little = order != Utf16Order::BigEndian;
    const auto unitAt = [&](size_t i) -> char32_t {
        const auto lo = static_cast<unsigned char>(bytes[little ? i : i + 1]);
        const auto hi = static_cast<unsigned char>(bytes[little ? i + 1 : i]);
        return static_cast<char32_t>(hi << 8 | lo);
    };

    std::string out;
    out.reserve(bytes.size());
    while (at + 1 < bytes.size()) {
        const char32_t unit = unitAt(at);
        at += 2;
        if (unit >= 0xD800 && unit <= 0xDBFF && at + 1 < bytes.size()) {
            const char32_t low = unitAt(at);
            // The second unit is consumed only if it completes the pair; otherwise the next round
            // decodes it on its own. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
            if (low >= 0xDC00 && low <= 0xDFFF) {
                at += 2;
                appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                continue;
            }
        }
        appendUtf8(out, unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFD : unit);
    }
    if (at < bytes.size())
        appendUtf8(out, 0xFFFD);
    return out;
}

std::string declareUtf8(std::string_view xml)
{
    std::string text(xml);
    // The declaration must begin at the very first byte; text with a UTF-8 byte-order mark in
    // front comes back unchanged.
    if (text.compare(0, 5, "<?xml") != 0)
        return text;
    const size_t end = text.find("?>");
    if (end == std::string::npos)
        return text;
    const size_t attribute = text.find("encoding=\"");
    // A match after the closing "?>" belongs to the document's content and must not be rewritten.
    if (attribute == std::string::npos || attribute > end)
        return text;
    // 10 is the length of the searched text, encoding= with its opening quote.
    const size_t valueStart = attribute + 10;
    const size_t valueEnd = text.find('"', valueStart);
    if (valueEnd == std::string::npos || valueEnd > end)
        return text;
    text.replace(valueStart, valueEnd - valueStart, "utf-8");
    return text;
}

} // namespace ImportHelper
