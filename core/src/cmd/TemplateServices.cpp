/*
 * Connects the template code to two callers that run it later: the configuration, which gets
 * loader functions, and the service hooks, which get repair functions. Both installers only store
 * callbacks, and no catalogue is read or vault repaired until one is called.
 */
#include "cmd/TemplateServices.h"

#include "notify/ServiceHooks.h"
#include "records/LegacyIconMap.h"
#include "records/TemplateCatalog.h"
#include "records/TemplatesManager.h"
#include "utils/Config.h"
#include "utils/Log.h"
#include "vault/Vault.h"

#include <string>

namespace Kelvra {

namespace {

constexpr const char* kTag = "TemplatesManager";

// Takes the repair as a pointer to member, so both hooks share the null check and logging. A
// failure ends in the debug log, and the hook's caller gets no result.
template <typename Repair>
void runRepair(Vault& vault, const char* name, Repair repair)
{
    TemplatesManager* manager = vault.templatesManager();
    if (!manager) {
        KLOG(LogDebug, kTag) << name << "skipped: the vault is not open" << vault.getUUID();
        return;
    }
    if (!(manager->*repair)()) {
        KLOG(LogDebug, kTag) << name << "failed for" << vault.getUUID() << "; it runs again next time";
    }
}

} // namespace

void installCatalogueLoaders()
{
    Config::getInstance().setCatalogueLoaders(
        [](const std::string& path) { return loadLegacyIconMap(path); },
        [](const std::string& path) { return TemplateCatalog::instance().load(path); });
}

void installTemplateRepairHooks()
{
    auto& hooks = serviceHooks();
    hooks.fixOrphanedTemplatesAfterCatDeleted = [](Vault& vault) {
        runRepair(vault, "fixOrphanedTemplatesAfterCatDeleted", &TemplatesManager::fixOrphanedTemplatesAfterCatDeleted);
    };
    hooks.fixWrongOrderedTemplates = [](Vault& vault) {
        runRepair(vault, "fixWrongOrderedTemplates", &TemplatesManager::fixWrongOrderedTemplates);
    };
}

} // namespace Kelvra
