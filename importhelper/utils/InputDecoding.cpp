/*
 * Turns the bytes of an export into UTF-8 text for CSV, HTML and XML input, sniffing a short
 * prefix to decide whether UTF-16 decoding is needed.
 */
#include "utils/InputDecoding.h"

#include "utils/ImportFailure.h"
#include "utils/InputFile.h"
#include "utils/TextDecoding.h"

namespace ImportHelper {

namespace {

constexpr size_t kSniffBytes = 512;

} // namespace

std::string decodeInput(std::string_view content)
{
    if (content.empty())
        throw ImportFailure::endOfFile();
    const Utf16Order order = sniffUtf16(content.substr(0, kSniffBytes));
    if (order == Utf16Order::None)
        return std::string(content);
    return decodeUtf16(content, order);
}

CsvReader DecodingCsv(const std::string& path) { return CsvReader(decodeInput(readWholeFile(path))); }

std::string DecodeHtmlXML(const std::string& path)
{
    std::string content = readWholeFile(path);
    if (content.empty())
        throw ImportFailure::endOfFile();
    // Sniffed here as well as in decodeInput, because only text that was UTF-16 has its
    // declaration rewritten.
    if (sniffUtf16(std::string_view(content).substr(0, kSniffBytes)) == Utf16Order::None)
        return content;
    return declareUtf8(decodeInput(content));
}

} // namespace ImportHelper
