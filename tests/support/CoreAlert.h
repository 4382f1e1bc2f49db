#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <map>

// The data of an alert or a sync event as the core publishes it: every key that the core
// writes for that name, the given ones in place of empty defaults; the data of another
// name is given back as it is.
namespace CoreAlert {

inline QJsonObject data(const QString& name, const QJsonObject& given)
{
    static const std::map<QString, QJsonObject> defaults{
        {"alert_breach_item",
         {{"breachCount", 0}, {"breachDomains", QJsonArray()}, {"p", 52}, {"items", QJsonArray()}}},
        {"alert_setup_sync", {{"p", 39}, {"vault_uuid", ""}}},
        {"alert_update",
         {{"advisory", QJsonObject{{"brief", ""}, {"description", ""}, {"p", 0}, {"title", ""}}},
          {"checksum", ""},
          {"download_url", ""},
          {"error", QJsonValue::Null},
          {"release_note", ""},
          {"tag", ""},
          {"update", false},
          {"version", ""},
          {"version_code", ""}}},
        {"alert_update_manual", {{"error", true}, {"error_code", -1}, {"error_description", ""}}},
        {"sync_cloud_empty", {{"cloud_id", 0}, {"sync_error_code_new", 0}}},
        {"sync_error", {{"cloud_id", 0}, {"sync_error_code_new", 0}}},
        {"sync_done", {{"sync_last_attempt_time", 0}, {"sync_last_done_time", 0}}},
    };
    const auto found = defaults.find(name);
    QJsonObject data = found == defaults.end() ? QJsonObject() : found->second;
    for (auto it = given.begin(); it != given.end(); ++it)
        data.insert(it.key(), it.value());
    return data;
}

} // namespace CoreAlert
