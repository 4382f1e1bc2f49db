#pragma once

#include <cstdint>
#include <string>

namespace Kelvra {

// What the sidebar's counts read of one item row: a count-only listing reads
// these columns instead of whole records.
struct CountedItem {
    std::string uuid;
    std::string category;
    int32_t favorite = 0;
    int32_t wearable = 0;
};

} // namespace Kelvra
