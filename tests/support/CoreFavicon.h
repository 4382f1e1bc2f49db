#pragma once

#include "CoreShape.h"

#include <QJsonArray>
#include <QJsonObject>

// The site icon events as the core publishes them: every key that the core writes, the
// given ones in place of empty defaults.
namespace CoreFavicon {

namespace Detail {

// The request of icon/get_fav_url_for_domain that a single lookup carries on.
inline QJsonObject lookup()
{
    return {{"domain", ""},    {"field_name", ""}, {"replace_prev_favicon", false},
            {"uuid", ""},      {"vault_uuid", ""}, {"reason", 9},
            {"error_code", 0}, {"error_type", 0}};
}

} // namespace Detail

// favicon_single_downloaded: one domain's address found.
inline QJsonObject singleDownloaded(const QJsonObject& given)
{
    QJsonObject data = Detail::lookup();
    data.insert("fav_url", "");
    return CoreShape::completed(data, given);
}

// favicon_download_fail of a single domain's lookup.
inline QJsonObject singleFailed(const QJsonObject& given) { return CoreShape::completed(Detail::lookup(), given); }

// favicon_finished, and favicon_download_fail of the lookup of every pending domain.
inline QJsonObject allLooked(const QJsonObject& given)
{
    return CoreShape::completed(
        {{"error_code", 0}, {"error_type", 0}, {"reason", 0}, {"fav_domain_url_list", QJsonObject()}}, given);
}

} // namespace CoreFavicon
