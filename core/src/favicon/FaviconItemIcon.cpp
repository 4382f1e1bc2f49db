#include "favicon/FaviconController.h"

#include "records/Item.h"
#include "records/SecureSettings.h"
#include "utils/DomainOfUrl.h"

#include <nlohmann/json.hpp>

namespace Kelvra {

bool FaviconController::fetchFavUrlForItem(Item& item, bool forImport)
{
    const ItemField& url = item.getFirstFieldOfType("url");
    if (!url.isValid() || !url.value || url.value->empty())
        return false;
    const std::string domain = domainOfUrl(std::string(url.value->c_str(), url.value->size()), true);
    if (domain.empty() || domain == item.icon.fav)
        return false;
    if (SecureSettings::instance().getFavUrlForDomain(domain).empty()) {
        if (!forImport) {
            nlohmann::json request = {{"domain", domain}};
            queueFavUrlFetch(1, request);
        }
        return false;
    }
    item.icon.fav = domain;
    return true;
}

} // namespace Kelvra
