/*
 * Turns the breach section of a data document into database rows and answers queries about
 * breached domains from them. An update builds all its rows before it hands them to AuditTower, so
 * an element that cannot be read fails the section before anything is written. The reads collect
 * records through a row callback and drop them when the statement did not run to its end. Locking
 * and transactions are left to AuditTower; standard exceptions are logged here and do not reach
 * the caller.
 */
#include "audit/BreachChecker.h"

#include "audit/AuditSection.h"
#include "audit/AuditTower.h"
#include "db/Statement.h"
#include "utils/Log.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <unordered_set>

namespace Kelvra {

namespace {

// Seconds given as decimal text; a text that is not a number fails the section.
int64_t secondsFrom(const nlohmann::json& element, const char* key)
{
    // An absent key reads as 0, while a JSON number in place of text throws. stoll itself accepts
    // a numeric start, so the count of characters used is compared as well: "1700000000x" uses 10
    // of 11 and is refused.
    const std::string text = element.value(key, std::string("0"));
    size_t used = 0;
    const long long value = std::stoll(text, &used, 10);
    if (used != text.size())
        throw std::invalid_argument(std::string(key) + " is not a number");
    return static_cast<int64_t>(value);
}

std::string breachDataText(const nlohmann::json& element)
{
    // An absent member is stored as "[]". Bytes that are not valid UTF-8 are replaced in the dump,
    // since the default handler would throw and fail the whole section.
    const auto it = element.find("breach_data");
    const nlohmann::json value = it == element.end() ? nlohmann::json::array() : *it;
    // One member per line, no indentation.
    return value.dump(0, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Accepts true and false as well as numbers, which are kept as they are. An absent flag is 0; null
// or text throws and fails the section.
int32_t flagFrom(const nlohmann::json& element, const char* key)
{
    const auto it = element.find(key);
    if (it == element.end())
        return 0;
    if (it->is_boolean())
        return it->get<bool>() ? 1 : 0;
    return it->get<int32_t>();
}

} // namespace

std::string BreachChecker::createTableQuery() const
{
    // Both id and uuid are unique, so the REPLACE in update removes a stored row that clashes on
    // either one. modified_at is not written there: its default fills it again each time a row is
    // replaced. An existing table is left as it is, so a column added here does not reach it.
    return "CREATE TABLE IF NOT EXISTS breach_domains ("
           "id INTEGER NOT NULL UNIQUE, "
           "uuid TEXT NOT NULL UNIQUE, "
           "name TEXT NOT NULL, "
           "domain TEXT NOT NULL, "
           "title TEXT NOT NULL, "
           "description TEXT NOT NULL, "
           "logo_url TEXT NOT NULL, "
           "breached_at INTEGER NOT NULL, "
           "provider TEXT, "
           "breach_data TEXT, "
           "fabricated INTEGER, "
           "verified INTEGER, "
           "retired INTEGER, "
           "sensitive INTEGER, "
           "isspamlist INTEGER, "
           "source_added_date INTEGER, "
           "source_modified_date INTEGER, "
           "modified_at INTEGER NOT NULL DEFAULT (strftime('%s', 'now')))";
}

bool BreachChecker::update(const nlohmann::json& section)
{
    try {
        std::vector<AuditTower::Row> rows;
        forEachElement(section, [&rows](const nlohmann::json& e) {
            // The order of the seventeen cells must follow the column list of the statement below,
            // as the values are bound by position. Two keys differ from their columns: logo_path
            // goes to logo_url and breach_date to breached_at.
            rows.push_back({
                e.value("id", int32_t{0}),
                e.value("uuid", std::string()),
                e.value("name", std::string()),
                e.value("domain", std::string()),
                e.value("title", std::string()),
                e.value("description", std::string()),
                e.value("logo_path", std::string()),
                secondsFrom(e, "breach_date"),
                e.value("provider", std::string()),
                breachDataText(e),
                flagFrom(e, "IsFabricated"),
                flagFrom(e, "IsVerified"),
                flagFrom(e, "IsRetired"),
                flagFrom(e, "IsSensitive"),
                flagFrom(e, "IsSpamList"),
                secondsFrom(e, "source_added_date"),
                secondsFrom(e, "source_modified_date"),
            });
        });
        return AuditTower::getInstance().replaceRows(
            "REPLACE INTO breach_domains (id, uuid, name, domain, title, description, logo_url, breached_at, "
            "provider, breach_data, fabricated, verified, retired, sensitive, isspamlist, source_added_date, "
            "source_modified_date) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
            rows);
    } catch (const std::exception& e) {
        KLOG(LogDebug, "BreachChecker::update") << e.what();
        // False makes the tower keep its old store timestamp.
        return false;
    }
}

std::vector<BreachedDomain> BreachChecker::getBreachedDomains()
{
    std::vector<BreachedDomain> out;
    try {
        const bool complete = AuditTower::getInstance().queryRows("SELECT domain, breached_at FROM breach_domains",
                                                                  [&out](const db::Statement& s) {
                                                                      // The record takes the time first, although the
                                                                      // statement selects the domain first.
                                                                      out.push_back({s.integer64(1), s.text(0)});
                                                                  });
        // A partial list would look like a complete one to the caller, so it is emptied.
        if (!complete)
            out.clear();
    } catch (const std::exception& e) {
        KLOG(LogDebug, "BreachChecker::getBreachedDomains") << e.what();
    }
    return out;
}

// The bound is strict: a breach at exactly `since` is left out. With 0 this also leaves out rows
// stored without a breach date, whose time is 0.
std::vector<BreachInfo> BreachChecker::getBreachInfoForDomains(const std::vector<std::string>& domains, int64_t since)
{
    std::vector<BreachInfo> out;
    if (domains.empty())
        return out;
    // Domains are the user's sites: the log gets their number, not their names.
    KLOG(LogDebug, "parser") << "Kelvra::BreachChecker::getBreachInfoForDomains"
                             << "domains:" << static_cast<int64_t>(domains.size());
    // Repeated domains collapse here, so a breach is reported once however often its domain was
    // given. The match is exact, letter case included.
    const std::unordered_set<std::string> wanted(domains.begin(), domains.end());
    try {
        // The table holds a few hundred rows: matching here keeps the statement free of long IN lists.
        const bool complete = AuditTower::getInstance().queryRowsWithParams(
            "SELECT uuid, name, domain, title, description, logo_url, breached_at FROM breach_domains "
            "WHERE breached_at > ?",
            {{since}}, [&](const db::Statement& s) {
                std::string domain = s.text(2);
                if (!wanted.count(domain))
                    return;
                out.push_back(
                    {s.text(0), s.text(1), std::move(domain), s.text(3), s.text(4), s.text(5), s.integer64(6)});
            });
        if (!complete)
            out.clear();
        KLOG(LogDebug, "parser") << "Kelvra::BreachChecker::getBreachInfoForDomains"
                                 << "breaches:" << static_cast<int64_t>(out.size());
    } catch (const std::exception& e) {
        KLOG(LogDebug, "BreachChecker::getBreachInfoForDomains") << e.what();
    }
    return out;
}

} // namespace Kelvra
