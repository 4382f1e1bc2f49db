#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace TestSupport {

// The data of a "config" command over a data root that ends with "/". The
// catalogue files it names do not exist: the suites that need the built-in
// templates load them themselves.
inline nlohmann::json coreConfigData(const std::string& root)
{
    return {{"root_path", root},
            {"asset_path", root + "assets/"},
            {"temp_path", root + "temp/"},
            {"device_name", "test"},
            {"template_path", root + "t.json"},
            {"logintemplate_path", root + "l.json"},
            {"legacyicon_path", root + "i.json"},
            {"net_config", nlohmann::json::object()},
            {"update_and_analytics_config", nlohmann::json::object()}};
}

} // namespace TestSupport
