#pragma once

#include <string>
#include <utility>
#include <vector>

namespace ImportHelper {

// One source label that means a field type, as stored (case and leading blanks kept).
struct Synonym {
    std::string label;
    std::string type;
};

// The synonym table, 20 types and 90 synonyms, in table order.
const std::vector<Synonym>& synonymTable();

// The same synonyms in the order the containment search tries them: longest
// first, equal lengths in byte order, so that one label always gets one type
// and the most specific synonym wins.
const std::vector<Synonym>& synonymSearchOrder();

} // namespace ImportHelper
