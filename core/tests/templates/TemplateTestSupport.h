#pragma once

#include "records/LegacyIconMap.h"
#include "records/TemplateCatalog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace TemplateTest {

// The shipped resources folder of the source tree, ending in "/".
inline std::string resourcesFolder()
{
    const char* data = std::getenv("KELVRA_TEST_DATA");
    return std::string(data ? data : "data") + "/../../../resources/";
}

// The shipped legacy icon map and the catalogue of `language`.
inline void loadShippedCatalogue(const std::string& language = "en")
{
    ASSERT_TRUE(Kelvra::loadLegacyIconMap(resourcesFolder() + "legacy.json"));
    ASSERT_TRUE(Kelvra::TemplateCatalog::instance().load(resourcesFolder() + "templates_" + language + ".json"));
}

} // namespace TemplateTest
