#pragma once

#include <nlohmann/json_fwd.hpp>

namespace Kelvra {

class ItemMeta;
struct Icon;
struct StrengthEstimate;

// JSON forms of the records that the commands return.
class Parser {
public:
    static nlohmann::json iconToJSON(const Icon& icon);
    // The item row: title, uuid, vault_uuid, category, subtitle, favorite,
    // the three times, icon, wearable, last_used, usage_count, trashed and
    // archived; with the flag also "fav_url" of the icon's favicon domain.
    static nlohmann::json itemMetaToJSON(const ItemMeta& item, bool withFavUrl);
    // score, type (the pattern), cracktime, cracktimedisplay, warning and
    // suggestions; the entropy stays inside.
    static nlohmann::json strengthEstimateToJSON(const StrengthEstimate& estimate);
};

} // namespace Kelvra
