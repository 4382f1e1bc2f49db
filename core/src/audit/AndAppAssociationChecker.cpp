/*
 * Stores which web domains belong to an Android app and answers lookups from that table. update()
 * collects a section's elements into rows and passes them to AuditTower, which runs the SQL on its
 * own connection, so the table from createTableQuery() has to exist first. Exceptions end here: a
 * failed update returns false.
 */
#include "audit/AndAppAssociationChecker.h"

#include "audit/AuditSection.h"
#include "audit/AuditTower.h"
#include "db/Statement.h"
#include "utils/Log.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace Kelvra {

std::string AndAppAssociationChecker::createTableQuery() const
{
    // The UNIQUE triple is what lets REPLACE INTO overwrite a repeated association instead of
    // adding a second row; modified_at then takes its default again.
    return "CREATE TABLE IF NOT EXISTS android_app_association_data ("
           "domain TEXT NOT NULL, "
           "package_name TEXT NOT NULL, "
           "sha_256_key TEXT NOT NULL, "
           "modified_at INTEGER NOT NULL DEFAULT (strftime('%s', 'now')), "
           "UNIQUE (domain, package_name, sha_256_key))";
}

bool AndAppAssociationChecker::update(const nlohmann::json& section)
{
    try {
        std::vector<AuditTower::Row> rows;
        forEachElement(section, [&rows](const nlohmann::json& e) {
            // A missing key is stored as an empty string, but a value that is not a string throws
            // before any row is written.
            rows.push_back({e.value("domain", std::string()), e.value("package_name", std::string()),
                            e.value("sha_256", std::string())});
        });
        return AuditTower::getInstance().replaceRows(
            "REPLACE INTO android_app_association_data (domain, package_name, sha_256_key) VALUES(?,?,?)", rows);
    } catch (const std::exception& e) {
        KLOG(LogDebug, "AndAppAssociationChecker::update") << e.what();
        return false;
    }
}

std::vector<std::string> AndAppAssociationChecker::getAppAssociationDomains(const std::string& packageName,
                                                                            const std::string& sha256Key)
{
    std::vector<std::string> out;
    try {
        const bool complete = AuditTower::getInstance().queryRowsWithParams(
            "SELECT DISTINCT domain FROM android_app_association_data WHERE package_name = ? AND sha_256_key = ? "
            "ORDER BY domain",
            {{packageName, sha256Key}}, [&out](const db::Statement& s) { out.push_back(s.text(0)); });
        // Rows read before a failed step are dropped, so callers get the full list or none.
        if (!complete)
            out.clear();
    } catch (const std::exception& e) {
        KLOG(LogDebug, "AndAppAssociationChecker::getAppAssociationDomains") << e.what();
    }
    return out;
}

} // namespace Kelvra
