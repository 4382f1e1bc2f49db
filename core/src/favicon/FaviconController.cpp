/*
 * Works out which of the given domains are still shown by items of open vaults and has the secure
 * settings forget the rest, collecting the used ones vault by vault before comparing.
 */
#include "favicon/FaviconController.h"

#include "settings/SecureSettings.h"
#include "vault/ItemManager.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <set>

namespace Kelvra {

FaviconController& FaviconController::instance()
{
    static FaviconController controller;
    return controller;
}

bool FaviconController::removeFavForUnusedDomains(const std::vector<std::string>& domains)
{
    if (domains.empty())
        return true;
    std::set<std::string> used;
    // One vault's lock at a time: never two held together.
    for (const auto& vault : VaultManager::instance().getOpenVaults()) {
        auto guard = vault->lock();
        if (ItemManager* items = vault->itemManager())
            for (auto& domain : items->getAllFavIconDomains(0))
                used.insert(std::move(domain));
    }
    std::vector<std::string> unused;
    for (const auto& domain : domains)
        if (!domain.empty() && !used.count(domain))
            unused.push_back(domain);
    // True also when nothing had to be removed; false comes only from a removal that
    // SecureSettings reports as failed.
    return unused.empty() || SecureSettings::instance().removeFavForDomains(unused);
}

} // namespace Kelvra
