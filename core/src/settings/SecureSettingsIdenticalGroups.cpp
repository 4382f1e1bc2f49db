// Groups and rebuild of the identical-password index.
#include "settings/SecureSettings.h"

#include "db/ParamList.h"
#include "db/Statement.h"
#include "utils/Log.h"

namespace Kelvra {

namespace {

constexpr const char* kTag = "SecureSettings";

} // namespace

// Rows are chosen by hash but grouped by initial, so a group gathers all reused entries whose
// initial is the same. The result is emptied first, which leaves it empty when the database is
// closed or the query fails.
void SecureSettings::getIdenticalPasswords(std::map<std::string, std::set<std::pair<std::string, std::string>>>& groups,
                                           const std::string& vaultUuid)
{
    groups.clear();
    forEachIdenticalRow(vaultUuid, "Error fetching identical passwords.",
                        [&](const std::string& vault, const std::string& item, const std::string& initial) {
                            // Rows with an empty initial are left out here;
                            // get_identical_passwords_for_vault keeps them.
                            if (!initial.empty())
                                groups[initial].insert({vault, item});
                        });
    // The set holds a (vault, item) pair once, so one item with two rows is a group of one and
    // goes. Erasing hands back the next iterator, as the old one is no longer valid.
    for (auto it = groups.begin(); it != groups.end();)
        it = it->second.size() < 2 ? groups.erase(it) : std::next(it);
}

bool SecureSettings::clear_identical()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!open_)
        return false;
    std::string error;
    // With no where clause this empties the index for every vault at once.
    if (!db::exec(db(), "delete from identical_passwords", &error)) {
        KLOG(LogDebug, "Kelvra::SecureSettings::clear_identical")
            << "Error removing all data from identical passwords table." << error;
        return false;
    }
    return true;
}

} // namespace Kelvra
