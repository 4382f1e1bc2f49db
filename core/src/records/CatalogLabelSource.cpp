/*
 * Answers the built-in catalogue label of a field from a lookup installed at run time, or else
 * from TemplateCatalog, with one mutex around the shared lookup.
 */
#include "records/CatalogLabelSource.h"

#include "records/TemplateCatalog.h"

#include <mutex>
#include <utility>

namespace Kelvra {

namespace {

std::mutex& lookupMutex()
{
    static std::mutex mutex;
    return mutex;
}

CatalogLabelLookup& installedLookup()
{
    static CatalogLabelLookup lookup;
    return lookup;
}

} // namespace

void setCatalogLabelLookup(CatalogLabelLookup lookup)
{
    std::lock_guard<std::mutex> lock(lookupMutex());
    installedLookup() = std::move(lookup);
}

std::string catalogLabelForField(const std::string& templateType, int32_t uid)
{
    CatalogLabelLookup lookup;
    {
        // The lock covers only the copy, so a lookup may itself call setCatalogLabelLookup without
        // a deadlock.
        std::lock_guard<std::mutex> lock(lookupMutex());
        lookup = installedLookup();
    }
    return lookup ? lookup(templateType, uid) : TemplateCatalog::instance().labelForField(templateType, uid);
}

} // namespace Kelvra
