#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ImportHelper {

// Inflates one gzip member. Data that is not gzip at all throws; a stream
// that breaks off or fails its check keeps what was inflated before the fault.
// More than `limit` inflated bytes throw, so a small export cannot unpack
// into gigabytes.
std::string gunzip(std::string_view data, size_t limit);

} // namespace ImportHelper
