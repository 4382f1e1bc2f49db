/*
 * Connects importer class names with the code that creates them. The registry holds, per name, a
 * factory and a function that returns the template table; getImporter looks up the name, calls the
 * factory and hands the language and the table to Init, so a caller receives an object on which
 * Init has already run. The registry is built at the first lookup and kept until the program ends.
 */
#include "Registry.h"

#include "bitwarden/Bitwarden.h"
#include "bitwardenjson/BitwardenJSON.h"
#include "chrome/Chrome.h"
#include "dashlanejson/DashlaneJSON.h"
#include "genericcsv/GenericCsv.h"
#include "keepass/KeePass.h"
#include "keepassx/KeePassX.h"
#include "keepassxxml/KeepassxXml.h"
#include "keeper/Keeper.h"
#include "lastpass/LastPass.h"
#include "msecure/MSecure.h"
#include "onepasswordcsv/OnePasswordCSV.h"
#include "onepasswordpif/OnePasswordPIF.h"
#include "roboform/RoboForm.h"
#include "safeincloud/SafeInCloud.h"
#include "splashid/SplashID.h"
#include "stickypassword/StickyPassword.h"
#include "stickypasswordtxt/StickyPasswordTxt.h"
#include "truekey/TrueKey.h"

#include <functional>
#include <map>

namespace ImportHelper {

const char* const kUnknownImporterMessage = "Module name must be as same as importer class name in lower case";

namespace {

struct Registration {
    std::function<std::unique_ptr<Importer>()> make;
    // Held as a function rather than a table, so filling the registry calls none of them;
    // getImporter asks only for the table of the importer it makes.
    std::function<const TemplateTable&()> templates;
};

const TemplateTable& noTemplates()
{
    // Static because the function returns a reference, which has to outlive the call.
    static const TemplateTable empty;
    return empty;
}

template <typename T>
Registration registration()
{
    return {[] { return std::make_unique<T>(); }, &T::templateTable};
}

// The one format that is given no template table.
template <typename T>
Registration withoutTemplates()
{
    return {[] { return std::make_unique<T>(); }, &noTemplates};
}

// Names match exactly, case included: "KeePassX" is found, "keepassx" is not. A new format needs
// its header above and an entry here, and its class must have a default constructor plus, for
// registration, a static templateTable.
const std::map<std::string, Registration>& registry()
{
    static const std::map<std::string, Registration> table = {
        {"Bitwarden", registration<Bitwarden>()},
        {"BitwardenJSON", registration<BitwardenJSON>()},
        {"Chrome", registration<Chrome>()},
        {"DashlaneJSON", registration<DashlaneJSON>()},
        {"GenericCsv", registration<GenericCsv>()},
        {"KeePass", registration<KeePass>()},
        {"KeePassX", registration<KeePassX>()},
        {"KeepassxXml", registration<KeepassxXml>()},
        {"Keeper", registration<Keeper>()},
        {"LastPass", registration<LastPass>()},
        {"MSecure", registration<MSecure>()},
        {"OnePasswordCSV", registration<OnePasswordCSV>()},
        {"OnePasswordPIF", registration<OnePasswordPIF>()},
        {"RoboForm", registration<RoboForm>()},
        {"SafeInCloud", registration<SafeInCloud>()},
        {"SplashID", withoutTemplates<SplashID>()},
        {"StickyPassword", registration<StickyPassword>()},
        {"StickyPasswordTxt", registration<StickyPasswordTxt>()},
        {"TrueKey", registration<TrueKey>()},
    };
    return table;
}

} // namespace

std::unique_ptr<Importer> getImporter(const std::string& name, const std::string& language)
{
    const auto found = registry().find(name);
    if (found == registry().end())
        return nullptr;
    // Each call makes a new object, so importers share no per-file state through the registry.
    std::unique_ptr<Importer> importer = found->second.make();
    importer->Init(language, found->second.templates());
    return importer;
}

} // namespace ImportHelper
