/*
 * Keeps the cache of site-icon addresses, one row per domain with its address, lookup status and
 * write time. Methods that change a list of domains do so in one transaction, which is undone when
 * they return before the commit. Readers treat a failed query as nothing found. Each method takes
 * the lock before it looks at open_, so the database cannot be closed halfway through.
 */
#include "settings/SecureSettings.h"

#include "db/ParamList.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "utils/Clock.h"
#include "utils/Log.h"

namespace Kelvra {

namespace {
constexpr const char* kTag = "Preferences";
}

// All or nothing: a failed entry rolls the whole list back.
bool SecureSettings::addOrUpdateFavUrls(const std::vector<FavUrlEntry>& entries)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!open_)
        return false;
    // Declared before the statement, so on an early return the statement is destroyed first and
    // the rollback follows.
    db::Transaction tx(db());
    // REPLACE deletes the domain's old row and inserts a new one, so the unlisted column extra
    // returns to its default ''. If a domain occurs twice in the list, the later entry wins.
    db::Statement s(db(), "REPLACE INTO favicon_urls(domain,updated_at,url,status) VALUES(?,?,?,?)");
    if (!tx.active() || !s) {
        KLOG(LogDebug, "IconManager") << "Error executing query of addOrUpdateFavUrls." << db::errorText(db());
        return false;
    }
    const int64_t now = currentTimeSeconds();
    for (const auto& entry : entries) {
        // The reset is needed before the next round, because SQLite refuses to bind to a statement
        // that has been stepped and not reset.
        if (!s.bind(1, entry.domain) || !s.bind(2, now) || !s.bind(3, entry.url) || !s.bind(4, entry.status) ||
            !s.run() || !s.reset()) {
            KLOG(LogDebug, "IconManager") << "Error executing query of addOrUpdateFavUrls." << db::errorText(db());
            return false;
        }
    }
    return tx.commit();
}

std::string SecureSettings::getFavUrlForDomain(const std::string& domain)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!open_ || domain.empty())
        return {};
    db::Statement s(db(), "SELECT url FROM favicon_urls WHERE domain = ?");
    if (!s || !s.bind(1, domain)) {
        KLOG(LogDebug, kTag) << "Error while preparing query of getFavUrlForDomain." << db::errorText(db());
        return {};
    }
    // domain is unique, so one step is enough; a failed step gives empty text just like an unknown
    // domain.
    return s.step() == db::Statement::Step::Row ? s.text(0) : std::string();
}

std::map<std::string, std::string> SecureSettings::getFavUrlsForDomains(const std::vector<std::string>& domains)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::map<std::string, std::string> urls;
    if (!open_ || domains.empty())
        return urls;
    // Splitting keeps each IN list within the bound-parameter limit: 2500 domains become queries
    // of 999, 999 and 502. The overall result is ignored, so addresses already collected are
    // returned even if a later chunk fails.
    db::forEachChunk(domains, db::kMaxBoundParameters, [&](auto first, auto last) {
        db::Statement s(db(), "SELECT domain, url FROM favicon_urls WHERE domain IN (" +
                                  db::placeholders(static_cast<size_t>(last - first)) + ")");
        if (!db::bindTexts(s, 1, first, last)) {
            KLOG(LogDebug, kTag) << "Error while preparing query of getFavUrlsForDomains." << db::errorText(db());
            return false;
        }
        while (s.step() == db::Statement::Step::Row)
            urls[s.text(0)] = s.text(1);
        return true;
    });
    return urls;
}

std::vector<std::string> SecureSettings::getDomainsWithFavStatus(int32_t status)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::vector<std::string> domains;
    if (!open_)
        return domains;
    db::Statement s(db(), "SELECT domain FROM favicon_urls WHERE status = ?");
    if (!s || !s.bind(1, status))
        return domains;
    // A step error ends the loop like the end of the rows, so the list may then be partial.
    while (s.step() == db::Statement::Step::Row)
        domains.push_back(s.text(0));
    return domains;
}

bool SecureSettings::removeAllFavs()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!open_)
        return false;
    std::string error;
    if (!db::exec(db(), "DELETE FROM favicon_urls", &error)) {
        KLOG(LogDebug, "removeAllFavs") << "Error removing all favs." << error;
        return false;
    }
    return true;
}

bool SecureSettings::removeFavForDomains(const std::vector<std::string>& domains)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!open_)
        return false;
    // Tested after open_, so an empty list succeeds only while the database is open.
    if (domains.empty())
        return true;
    db::Transaction tx(db());
    db::Statement s(db(), "DELETE FROM favicon_urls WHERE domain = ?");
    if (!tx.active() || !s) {
        KLOG(LogDebug, kTag) << "Error while preparing query of removeFavForDomains." << db::errorText(db());
        return false;
    }
    // A domain without a row is no failure, since its delete simply matches nothing; a real error
    // leaves before the commit and keeps all the rows.
    for (const auto& domain : domains) {
        if (!s.bind(1, domain) || !s.run() || !s.reset())
            return false;
    }
    return tx.commit();
}

} // namespace Kelvra
