/*
 * Picks the catalogue resource path by building candidate names and asking the caller's
 * resourceExists about them, with English as a last resort that is not checked.
 */
#include "records/CatalogueLanguage.h"

namespace Kelvra {

std::string catalogueResourceForLanguage(const std::string& languageSetting,
                                         const std::vector<std::string>& systemLanguages,
                                         const std::function<bool(const std::string& path)>& resourceExists,
                                         const std::string& folder)
{
    const auto resource = [&folder](const std::string& code) { return folder + "templates_" + code + ".json"; };
    std::string chosen;
    if (languageSetting != "default") {
        chosen = resource(languageSetting);
    } else {
        const std::string language = systemLanguages.empty() ? std::string() : systemLanguages.front();
        chosen = resource(language);
        // The full code goes first, so a regional catalogue wins over the general one: without a
        // resource, "zh-Hant_TW" is cut at the dash to "zh", and "pt_BR" to "pt".
        if (!resourceExists(chosen)) {
            if (const auto dash = language.find('-'); dash != std::string::npos)
                chosen = resource(language.substr(0, dash));
            else if (const auto underscore = language.find('_'); underscore != std::string::npos)
                chosen = resource(language.substr(0, underscore));
        }
    }
    return resourceExists(chosen) ? chosen : resource("en");
}

} // namespace Kelvra
