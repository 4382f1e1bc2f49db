#pragma once

#include "CoreShape.h"

#include <QJsonObject>

// The state of a vault's sync as the core's sync/get_sync tells it.
namespace CoreSync {

// A vault the core has no sync running for: whether one was set up, and no more.
inline QJsonObject notSyncing(int syncEnabled = 0)
{
    return {{"success", true}, {"sync_enabled", syncEnabled}, {"running", false}};
}

// A vault that syncs: every key of its sync's state, the given ones in place of empty
// defaults; the account is a folder's, of the cloud the sync is set up with.
inline QJsonObject syncing(const QJsonObject& given)
{
    QJsonObject state{
        {"success", true},
        {"sync_enabled", 0},
        {"running", false},
        {"isError", false},
        {"sync_error_info", ""},
        {"sync_last_done_time", 0},
        {"sync_last_attempt_time", 0},
        {"state", 0},
        {"userinfo", QJsonObject{{"auth_result_url", ""}, {"cloud_id", given.value("sync_enabled").toInt()}}}};
    for (auto it = given.begin(); it != given.end(); ++it)
        state.insert(it.key(), it.value());
    return state;
}

// A WebDAV sign-in the server granted, as the core's sync/webdav_auth tells it.
inline QJsonObject webdavSignedIn(const QJsonObject& given)
{
    return CoreShape::over(
        {{"result", true},
         {"cloud", ""},
         {"cloud_id", 0},
         {"user_id", ""},
         {"auth_info",
          QJsonObject{{"url", ""}, {"username", ""}, {"password", ""}, {"type", ""}, {"bypass_SSL_cert", false}}},
         {"user_info", QJsonObject{{"name", ""}, {"email", ""}, {"user_id", ""}}}},
        given);
}

// A WebDAV sign-in that failed, as sync/webdav_auth tells it.
inline QJsonObject webdavRefused(const QJsonObject& given)
{
    return CoreShape::over({{"result", false},
                            {"cloud", ""},
                            {"cloud_id", 0},
                            {"error", ""},
                            {"error_code", 0},
                            {"error_string", ""},
                            {"sync_error_code_new", 0}},
                           given);
}

// A Nextcloud sign-in granted in the browser, as sync/nextcloud_auth_rcvd tells it.
inline QJsonObject nextcloudSignedIn(const QJsonObject& given)
{
    return CoreShape::over(
        {{"result", true},
         {"cloud", ""},
         {"cloud_id", 0},
         {"auth_info",
          QJsonObject{{"url", ""}, {"username", ""}, {"password", ""}, {"type", ""}, {"bypass_SSL_cert", false}}},
         {"user_info", QJsonObject{{"name", ""}, {"email", ""}, {"url", ""}, {"user_id", ""}}}},
        given);
}

} // namespace CoreSync
