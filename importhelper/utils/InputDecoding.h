#pragma once

#include "utils/CsvReader.h"

#include <string>
#include <string_view>

namespace ImportHelper {

// The export as UTF-8 text: UTF-16 with a byte-order mark is decoded, anything
// else is taken byte for byte (a UTF-8 byte-order mark stays). An empty file
// fails with the end-of-file failure.
std::string decodeInput(std::string_view content);

// A CSV reader over the decoded export at `path`.
CsvReader DecodingCsv(const std::string& path);

// The whole HTML or XML export as UTF-8; a UTF-16 file's XML declaration is
// changed to name utf-8.
std::string DecodeHtmlXML(const std::string& path);

} // namespace ImportHelper
