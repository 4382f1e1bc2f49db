#pragma once

#include "importer/Importer.h"

#include <memory>
#include <string>

namespace ImportHelper {

extern const char* const kUnknownImporterMessage;

// A new importer of that name, Init-ed with the language and its package's
// template table; null (the caller reports kUnknownImporterMessage) when the
// name is none of the 19 importer names.
std::unique_ptr<Importer> getImporter(const std::string& name, const std::string& language);

} // namespace ImportHelper
