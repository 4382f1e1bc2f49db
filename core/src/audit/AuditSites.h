#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace Kelvra {

// The sites of the audit's reference lists (breaches, two-factor support)
// matched against an item's addresses. Each address's domains are worked out
// once, however many items or groups ask.
class AuditSites {
public:
    // Reads the lists; a list without its checker stays empty and `has...` says so.
    AuditSites(bool breaches, bool twoFA);

    bool hasBreaches() const { return hasBreaches_; }
    bool hasTwoFA() const { return hasTwoFA_; }

    // The first of the address's registrable domain, its host with port and the
    // address itself that a breach after `oldestChange` lists, if any.
    std::optional<std::string> breachedSite(const std::string& url, int64_t oldestChange);
    // Whether the address's registrable domain or host offers two-factor sign-in.
    bool offersTwoFA(const std::string& url);

private:
    struct Domains {
        std::string registrable;
        std::string host;
    };
    const Domains& domainsOf(const std::string& url);
    int64_t breachTime(const std::string& domain) const;

    bool hasBreaches_ = false;
    bool hasTwoFA_ = false;
    std::unordered_map<std::string, int64_t> latestBreach_;
    std::unordered_set<std::string> twoFASites_;
    std::unordered_map<std::string, Domains> domains_;
};

} // namespace Kelvra
