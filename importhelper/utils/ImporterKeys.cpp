/*
 * Maps importer keys to importer names through one constant table that is built on the first call.
 */
#include "utils/ImporterKeys.h"

namespace ImportHelper {

const std::map<std::string, std::string>& importerKeyTable()
{
    // A function-local static is initialised once, even when threads race for the first call, and
    // lives until the program exits, so the returned reference can be kept.
    static const std::map<std::string, std::string> table = {
        {"1password-pif", "OnePasswordPIF"},
        {"1password-csv", "OnePasswordCSV"},
        {"lastpass", "LastPass"},
        {"roboform", "RoboForm"},
        {"keepass", "KeePass"},
        {"keepassx", "KeePassX"},
        {"keepassx-xml", "KeepassxXml"},
        {"keeper", "Keeper"},
        {"splashid", "SplashID"},
        {"sticky", "StickyPassword"},
        {"safeincloud", "SafeInCloud"},
        {"bitwarden", "Bitwarden"},
        {"bitwarden-json", "BitwardenJSON"},
        {"truekey", "TrueKey"},
        {"msecure", "MSecure"},
        {"chrome", "Chrome"},
        {"generic-csv", "GenericCsv"},
        {"dashlane-json", "DashlaneJSON"},
        {"sticky-txt", "StickyPasswordTxt"},
    };
    return table;
}

} // namespace ImportHelper
