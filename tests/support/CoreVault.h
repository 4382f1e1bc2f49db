#pragma once

#include <QJsonArray>
#include <QJsonObject>

// The vaults as the core's master/get_all_vaults lists them: every key of a row that the
// core writes, the given ones in place of empty defaults.
namespace CoreVault {

inline QJsonArray rows(const QJsonArray& given)
{
    QJsonArray rows;
    for (const QJsonValue& one : given) {
        QJsonObject row{{"vault_uuid", ""},
                        {"vault_name", ""},
                        {"vault_icon", ""},
                        {"vault_items_count", 0},
                        {"vault_att_count", 0},
                        {"have_keyfile", 0},
                        {"version", 6},
                        {"encryption_algo", ""},
                        {"kdf_algo", ""},
                        {"kdf_iter", 0},
                        {"creating_device", ""},
                        {"last_modified_device", ""},
                        {"last_modified_time", 0},
                        {"last_password_changed_time", 0},
                        {"last_password_changing_device", ""}};
        const QJsonObject object = one.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            row.insert(it.key(), it.value());
        rows.append(row);
    }
    return rows;
}

// A vault of a backup as backup/get_backupinfo lists it.
inline QJsonObject backedUp(const QJsonObject& given)
{
    QJsonObject vault{{"vault_uuid", ""},     {"vault_name", ""},        {"vault_icon", ""}, {"vault_items_count", 0},
                      {"vault_att_count", 0}, {"last_modified_time", 0}, {"have_keyfile", 0}};
    for (auto it = given.begin(); it != given.end(); ++it)
        vault.insert(it.key(), it.value());
    return vault;
}

// A vault as the core tells it once it opened, made or moved one (primary_vault): its
// name, uuid, key file and whether it is open, the given ones in place of empty defaults.
inline QJsonObject info(const QJsonObject& given = QJsonObject())
{
    QJsonObject info{{"vault_name", ""}, {"vault_uuid", ""}, {"have_keyfile", false}, {"open", false}};
    for (auto it = given.begin(); it != given.end(); ++it)
        info.insert(it.key(), it.value());
    return info;
}

} // namespace CoreVault
