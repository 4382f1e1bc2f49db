/*
 * Matches addresses against the breach and two-factor lists, which the constructor copies from
 * AuditTower's checkers. Later list updates therefore do not reach an existing object. Lookups
 * fill the domains_ cache without a lock, so threads must not share an object unsynchronised.
 */
#include "audit/AuditSites.h"

#include "audit/AuditTower.h"
#include "audit/BreachChecker.h"
#include "audit/TwoFAChecker.h"
#include "utils/DomainOfUrl.h"
#include "utils/Log.h"

#include <algorithm>

namespace Kelvra {

AuditSites::AuditSites(bool breaches, bool twoFA)
{
    if (breaches) {
        if (auto checker = AuditTower::getInstance().getBreachChecker()) {
            hasBreaches_ = true;
            // A domain listed by several breaches is judged by its latest one.
            for (const BreachedDomain& b : checker->getBreachedDomains()) {
                // A new entry starts at 0, so breaches at 100 and 300 leave 300, whatever their
                // order.
                int64_t& t = latestBreach_[b.domain];
                t = std::max(t, b.breached_at);
            }
        } else {
            KLOG(LogDebug, "Kelvra::SecurityInspector::getBreachedItemsAndDomains")
                << "Cannot get instance of bChecker from auditTower";
        }
    }
    if (twoFA) {
        if (auto checker = AuditTower::getInstance().getTwoFAChecker()) {
            hasTwoFA_ = true;
            twoFASites_ = checker->getAllTwoFADomains();
        } else {
            KLOG(LogDebug, "Kelvra::SecurityInspector::getTwoFAItemsAndDomains")
                << "Cannot create instance of TwoFA from AuditTower";
        }
    }
}

const AuditSites::Domains& AuditSites::domainsOf(const std::string& url)
{
    auto found = domains_.find(url);
    if (found == domains_.end())
        found = domains_.emplace(url, Domains{domainOfUrl(url, false), domainOfUrl(url, true)}).first;
    // References to unordered_map elements survive later insertions, so callers may hold this one.
    return found->second;
}

int64_t AuditSites::breachTime(const std::string& domain) const
{
    const auto it = latestBreach_.find(domain);
    // With an oldestChange of 0 or more, this 0 never counts as a breach.
    return it == latestBreach_.end() ? int64_t{0} : it->second;
}

std::optional<std::string> AuditSites::breachedSite(const std::string& url, int64_t oldestChange)
{
    const Domains& d = domainsOf(url);
    // The order decides which name is reported. A breach in the same second as the change does not
    // match.
    for (const std::string* candidate : {&d.registrable, &d.host, &url}) {
        if (breachTime(*candidate) > oldestChange)
            return *candidate;
    }
    return std::nullopt;
}

bool AuditSites::offersTwoFA(const std::string& url)
{
    const Domains& d = domainsOf(url);
    // Unlike breachedSite(), this does not look up the full address.
    return twoFASites_.count(d.registrable) != 0 || twoFASites_.count(d.host) != 0;
}

} // namespace Kelvra
