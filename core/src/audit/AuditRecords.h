#pragma once

#include <cstdint>
#include <string>

namespace Kelvra {

// One known data breach of a site.
struct BreachInfo {
    std::string uuid;
    std::string name;
    std::string domain;
    std::string title;
    std::string description;
    std::string logo_url;
    int64_t breached_at = 0; // seconds since 1970
};

struct BreachedDomain {
    int64_t breached_at = 0;
    std::string domain;
};

// A site that offers two-factor sign-in; tfa_type is the stored JSON text of its methods.
struct TwoFAInfo {
    std::string domain;
    std::string help_link;
    std::string tfa_type;
};

} // namespace Kelvra
