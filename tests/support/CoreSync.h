#pragma once

#include <QJsonObject>

// A vault's sync state as the core's sync/get_sync gives it: every key that the core
// writes, the given ones in place of empty defaults.
namespace CoreSync {

namespace Detail {

inline QJsonObject completed(QJsonObject defaults, const QJsonObject& given)
{
    for (auto it = given.begin(); it != given.end(); ++it)
        defaults.insert(it.key(), it.value());
    return defaults;
}

} // namespace Detail

// A vault that syncs: the core holds a sync manager for it.
inline QJsonObject syncing(const QJsonObject& given)
{
    return Detail::completed({{"success", true},
                              {"sync_enabled", 0},
                              {"running", false},
                              {"isError", false},
                              {"sync_error_info", ""},
                              {"sync_last_done_time", 0},
                              {"sync_last_attempt_time", 0},
                              {"state", 0},
                              {"userinfo", QJsonObject()}},
                             given);
}

// A vault that does not sync.
inline QJsonObject notSyncing() { return {{"success", true}, {"sync_enabled", 0}, {"running", false}}; }

} // namespace CoreSync
