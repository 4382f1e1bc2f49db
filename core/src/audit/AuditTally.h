#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace Kelvra {

// Which audit groups and bands each active item of one vault belongs to, as
// one pass over the vault's fields finds them (SecurityInspector::tally).
// Every group holds the same items as the inspector's query of that group.
class AuditTally {
public:
    enum Group : size_t {
        Weak,     // getWeakItemUUIDs
        Pwned,    // getPwnedItemUUIDs
        Excluded, // getExcludedItemUUIDs
        Expired,  // getExpiredItemAndCardUUIDs
        Totp,     // active items with a one-time code (ItemManager::getTotpItemUUIDs)
        TwoFA,    // getTwoFASupportedItemUUIDS
        Breached, // getBreachedItemsAndDomains
        GroupCount
    };
    // Bands follow the groups, in the order the tally was asked for them.
    static constexpr size_t kMaxBands = 64 - GroupCount;

    bool in(const std::string& itemUuid, Group group) const { return has(itemUuid, group); }
    bool inBand(const std::string& itemUuid, size_t band) const { return has(itemUuid, GroupCount + band); }
    int32_t count(Group group) const { return counts_[group]; }
    int32_t bandCount(size_t band) const { return GroupCount + band < counts_.size() ? counts_[GroupCount + band] : 0; }

    // Membership as bits: a group's bit is 1 << group, a band's 1 << (GroupCount + band).
    static uint64_t bit(Group group) { return uint64_t{1} << group; }
    static uint64_t bandBit(size_t band) { return band < kMaxBands ? uint64_t{1} << (GroupCount + band) : 0; }
    void add(const std::string& itemUuid, uint64_t bits)
    {
        if (bits == 0)
            return;
        uint64_t& held = bits_[itemUuid];
        const uint64_t added = bits & ~held;
        held |= bits;
        for (size_t b = 0; b < counts_.size(); ++b)
            counts_[b] += (added >> b & 1u) ? 1 : 0;
    }

private:
    bool has(const std::string& itemUuid, size_t bit) const
    {
        const auto found = bits_.find(itemUuid);
        return bit < 64 && found != bits_.end() && (found->second >> bit & 1u) != 0;
    }

    std::unordered_map<std::string, uint64_t> bits_;
    std::array<int32_t, 64> counts_{};
};

} // namespace Kelvra
