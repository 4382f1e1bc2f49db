/*
 * Turns build-time macros into the extension origins, the old protocol's key and IV, and the pair
 * of alias hosts. The accessors return references to function-local statics, which are built on
 * first use and stay valid until the program's statics are destroyed, while the origin list is a
 * fresh copy on each call.
 */
#include "extension/ExtensionConfig.h"

namespace Kelvra {

const ExtensionOrigins& extensionOrigins()
{
    // The values are matched to the members by position. Nearly all are plain strings, so a
    // swapped pair would still compile.
    static const ExtensionOrigins origins{
        KELVRA_EXT_ORIGIN_SAFARI,
        KELVRA_EXT_ORIGIN_SAFARI_CAPITALISED,
        {KELVRA_EXT_ORIGIN_CHROME_1, KELVRA_EXT_ORIGIN_CHROME_2, KELVRA_EXT_ORIGIN_CHROME_3, KELVRA_EXT_ORIGIN_CHROME_4,
         KELVRA_EXT_ORIGIN_CHROME_5},
        KELVRA_EXT_ORIGIN_JETPACK,
        KELVRA_EXT_ORIGIN_FIREFOX,
        KELVRA_EXT_ORIGIN_FIREFOX_BETA,
        KELVRA_EXT_ORIGIN_EDGE_BETA,
        KELVRA_EXT_ORIGIN_EDGE};
    return origins;
}

std::vector<std::string> knownExtensionOriginList()
{
    const ExtensionOrigins& o = extensionOrigins();
    // The order differs from the struct's: counting from 0, the chrome entries stand at rows 2, 3,
    // 7, 10 and 11.
    return {o.safari,      o.safariCapitalised, o.chrome[0], o.chrome[1], o.jetpack,   o.firefox,
            o.firefoxBeta, o.chrome[2],         o.edgeBeta,  o.edge,      o.chrome[3], o.chrome[4]};
}

const std::string& oldProtocolKey()
{
    static const std::string key = KELVRA_EXT_OLD_PROTOCOL_KEY;
    return key;
}

const std::string& oldProtocolIv()
{
    static const std::string iv = KELVRA_EXT_OLD_PROTOCOL_IV;
    return iv;
}

const std::pair<std::string, std::string>& hostAliasPair()
{
    static const std::pair<std::string, std::string> pair{KELVRA_EXT_ALIAS_FIRST, KELVRA_EXT_ALIAS_SECOND};
    return pair;
}

} // namespace Kelvra
