#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Kelvra {

// The span of seconds that one age or expiry group of the audit covers.
struct AuditBand {
    enum class Kind {
        Changed,  // an audited password last changed after `lower` and at or before `upper`
        Expiring, // an audited password with an expiry whose moment lies in [lower, upper]
    };
    Kind kind = Kind::Changed;
    int64_t lower = 0;
    int64_t upper = 0;

    bool operator==(const AuditBand& other) const
    {
        return kind == other.kind && lower == other.lower && upper == other.upper;
    }
};

// The position of `band` in `bands`, appended when new: equal bands are read once.
inline size_t bandIndex(std::vector<AuditBand>& bands, const AuditBand& band)
{
    for (size_t i = 0; i < bands.size(); ++i)
        if (bands[i] == band)
            return i;
    bands.push_back(band);
    return bands.size() - 1;
}

} // namespace Kelvra
