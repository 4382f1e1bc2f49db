/*
 * Fills and reads the table of two-factor sites in the audit reference store, which it reaches
 * through AuditTower. An update turns a JSON section into rows and hands them over in one call;
 * the readers scan the whole table and use the rows only if the scan was complete. Exceptions are
 * caught and logged here, not passed to the caller.
 */
#include "audit/TwoFAChecker.h"

#include "audit/AuditSection.h"
#include "audit/AuditTower.h"
#include "db/Statement.h"
#include "utils/Log.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace Kelvra {

std::string TwoFAChecker::createTableQuery() const
{
    // The UNIQUE domain is what lets REPLACE in update() overwrite a site's row. As REPLACE
    // inserts a new row without naming modified_at, the default sets the time afresh.
    return "CREATE TABLE IF NOT EXISTS twoFA_data ("
           "domain TEXT NOT NULL UNIQUE, "
           "tfa_type TEXT NOT NULL, "
           "help_link TEXT NOT NULL, "
           "modified_at INTEGER NOT NULL DEFAULT (strftime('%s', 'now')))";
}

bool TwoFAChecker::update(const nlohmann::json& section)
{
    try {
        std::vector<AuditTower::Row> rows;
        forEachElement(section, [&rows](const nlohmann::json& e) {
            const auto type = e.find("tfa_type");
            // An entry with no type, or a null one, is skipped and the rest still count.
            if (type == e.end() || type->is_null())
                return;
            // The type is kept as JSON text, so "sms" is stored with its quotes and a list with
            // its brackets; invalid UTF-8 is replaced instead of throwing. An absent domain or
            // link becomes empty, but one that is not a string throws, before any row is written.
            rows.push_back({e.value("domain", std::string()),
                            type->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                            e.value("help_link", std::string())});
        });
        return AuditTower::getInstance().replaceRows(
            "REPLACE INTO twoFA_data (domain, tfa_type, help_link) VALUES(?,?,?)", rows);
    } catch (const std::exception& e) {
        KLOG(LogDebug, "TwoFAChecker::update") << e.what();
        return false;
    }
}

std::unordered_set<std::string> TwoFAChecker::getAllTwoFADomains()
{
    std::unordered_set<std::string> out;
    try {
        const bool complete = AuditTower::getInstance().queryRows(
            "SELECT domain FROM twoFA_data", [&out](const db::Statement& s) { out.insert(s.text(0)); });
        // A partial list would look like a full one, so it is given up.
        if (!complete)
            out.clear();
    } catch (const std::exception& e) {
        KLOG(LogDebug, "TwoFAChecker::getAllTwoFADomains") << e.what();
    }
    return out;
}

std::vector<TwoFAInfo> TwoFAChecker::getTwoFAInfoForDomains(const std::vector<std::string>& domains)
{
    std::vector<TwoFAInfo> out;
    if (domains.empty())
        return out;
    try {
        const std::unordered_set<std::string> wanted(domains.begin(), domains.end());
        std::unordered_map<std::string, std::pair<std::string, std::string>> known; // domain -> type, link
        const bool complete = AuditTower::getInstance().queryRows(
            "SELECT domain, tfa_type, help_link FROM twoFA_data", [&](const db::Statement& s) {
                std::string domain = s.text(0);
                if (wanted.count(domain))
                    known[std::move(domain)] = {s.text(1), s.text(2)};
            });
        if (!complete)
            return out;
        // Walking the request instead of the map gives the caller's order. The pair holds type
        // then link, while the record takes the link first.
        for (const std::string& domain : domains) {
            const auto it = known.find(domain);
            if (it != known.end())
                out.push_back({domain, it->second.second, it->second.first});
        }
    } catch (const std::exception& e) {
        KLOG(LogDebug, "TwoFAChecker::getTwoFAInfoForDomains") << e.what();
    }
    return out;
}

} // namespace Kelvra
