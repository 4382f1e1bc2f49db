/*
 * Turns icons, item records and strength estimates into JSON objects. itemMetaToJSON extends the
 * object made by itemCommonToJSON, which nests the icon through iconToJSON. No state is kept here;
 * the favicon URL is looked up in the secure settings.
 */
#include "codec/Parser.h"

#include "records/ItemMeta.h"
#include "settings/SecureSettings.h"
#include "strength/StrengthEstimate.h"

#include <nlohmann/json.hpp>

namespace Kelvra {

nlohmann::json Parser::iconToJSON(const Icon& icon)
{
    // With exceptions switched off, malformed icon text gives a discarded JSON value instead of a
    // throw.
    return nlohmann::json::parse(icon.toJSONString(), nullptr, false);
}

nlohmann::json Parser::itemCommonToJSON(const ItemMeta& item, bool withFavUrl)
{
    nlohmann::json json = {
        {"title", item.title},
        {"uuid", item.uuid},
        {"vault_uuid", item.vaultUuid},
        {"category", item.category},
        {"subtitle", item.subtitle},
        {"favorite", item.favorite},
        {"created_at", item.createdAt},
        {"meta_updated_at", item.metaUpdatedAt},
        {"field_updated_at", item.fieldUpdatedAt},
        {"icon", iconToJSON(item.icon)},
        {"wearable", item.wearable},
    };
    // The settings are consulted only on request; otherwise the key is absent, not empty.
    if (withFavUrl)
        json["fav_url"] = SecureSettings::instance().getFavUrlForDomain(item.icon.fav);
    return json;
}

nlohmann::json Parser::itemMetaToJSON(const ItemMeta& item, bool withFavUrl)
{
    // A key added to the common part shows up in this form too; the four below belong to this form
    // alone.
    nlohmann::json json = itemCommonToJSON(item, withFavUrl);
    json["last_used"] = item.lastUsed;
    json["usage_count"] = item.usageCount;
    json["trashed"] = item.trashed;
    json["archived"] = item.archived;
    return json;
}

nlohmann::json Parser::strengthEstimateToJSON(const StrengthEstimate& estimate)
{
    return {{"score", estimate.score},         {"type", estimate.pattern},
            {"cracktime", estimate.crackTime}, {"cracktimedisplay", estimate.crackTimeText},
            {"warning", estimate.warning},     {"suggestions", estimate.suggestions}};
}

} // namespace Kelvra
