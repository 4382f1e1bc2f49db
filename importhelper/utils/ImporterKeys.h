#pragma once

#include <map>
#include <string>

namespace ImportHelper {

// Importer key (the word the main program passes) to importer name; 19 rows,
// keys compared exactly.
const std::map<std::string, std::string>& importerKeyTable();

} // namespace ImportHelper
