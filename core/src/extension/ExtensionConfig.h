#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace Kelvra {

// Origins of the published browser extensions: build settings, not constants.
struct ExtensionOrigins {
    std::string safari;
    std::string safariCapitalised;
    // The five Chromium-store extensions, in the order the browser table names them.
    std::array<std::string, 5> chrome;
    std::string jetpack;
    std::string firefox;
    std::string firefoxBeta;
    std::string edgeBeta;
    std::string edge;
};

const ExtensionOrigins& extensionOrigins();

// The fixed origins in their table order (twelve rows).
std::vector<std::string> knownExtensionOriginList();

// Key and IV of the old extensions' messages (16 characters each).
const std::string& oldProtocolKey();
const std::string& oldProtocolIv();

// Two hosts of one service: a page on the first also finds the logins saved for the second.
const std::pair<std::string, std::string>& hostAliasPair();

} // namespace Kelvra
