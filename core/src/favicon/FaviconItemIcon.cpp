#include "favicon/FaviconController.h"

#include "records/IconNames.h"
#include "records/Item.h"
#include "utils/DomainOfUrl.h"

#include <nlohmann/json.hpp>

namespace Kelvra {

namespace {

constexpr int32_t kNeverTouchedIconType = 4;
constexpr const char* kDefaultLoginIcon = "misc/login";
constexpr int kItemDomainChanged = 4;

// The built-in image of the first url whose site has one; "" when none has.
std::string builtInSiteImage(const std::vector<std::string>& urls)
{
    for (const auto& url : urls) {
        std::string name = builtInWebIconName(domainOfUrl(url, false));
        if (!name.empty())
            return name;
    }
    return std::string();
}

} // namespace

bool FaviconController::fetchFavUrlForItem(Item& item, bool noQueue)
{
    Icon icon = item.icon;
    if (icon.type == kNeverTouchedIconType)
        return false;
    item.sortFieldsByOrder();
    const std::vector<std::string> urls = item.getUrlFieldValues();
    const std::string domain = urls.empty() ? std::string() : domainOfUrl(urls.front(), true);

    bool changed = false;
    if (icon.type == Icon::BuiltIn && icon.file == kDefaultLoginIcon) {
        std::string image = builtInSiteImage(urls);
        if (!image.empty()) {
            icon.file = std::move(image);
            changed = true;
        }
    }
    if (urls.empty() && !icon.fav.empty()) {
        icon.fav.clear();
        icon.type = icon.uuid.empty() ? Icon::BuiltIn : Icon::Custom;
        item.setIcon(std::move(icon));
        return true;
    }
    if (icon.fav == domain) {
        // The site is unchanged; a built-in image found for it is still kept,
        // since the caller renews the item's time on a true answer.
        if (changed)
            item.setIcon(std::move(icon));
        return changed;
    }
    icon.fav = domain;
    item.setIcon(std::move(icon));
    if (!noQueue)
        queueFavUrlFetch(kItemDomainChanged, {{"vault_uuid", item.vaultUuid}, {"uuid", item.uuid}, {"domain", domain}});
    return true;
}

} // namespace Kelvra
