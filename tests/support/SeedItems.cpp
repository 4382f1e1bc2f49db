/*
 * Builds the JSON records and commands that fill a vault through the bridge. Field values and
 * notes go through encryptToProtectedText as a record is built, while titles, labels and
 * categories stay plain. login composes its record from field and item, and add wraps such a
 * record in a command for send. newPrimaryVault comes first, as it configures the core and creates
 * the vault.
 */
#include "SeedItems.h"

#include "CoreConfigCommand.h"

#include "shell/bridge/CommandProcessorUI.h"

#include <QDir>
#include <QJsonDocument>

#include <cstdio>

namespace SeedItems {

int newPrimaryVault(const CommandProcessorUI& bridge, const QString& data, const char* password,
                    const QString& catalogues)
{
    QDir().mkpath(data + "/temp");
    // A reply without "success" reads as false, so it counts as a refusal, and no vault is then
    // attempted.
    if (!configureCore(bridge, data + "/", catalogues).value("success").toBool())
        return 3;
    return createPrimaryVault(bridge, password).value("success").toBool() ? 0 : 4;
}

QJsonObject field(const CommandProcessorUI& bridge, int uid, const char* label, const char* type, const QString& value,
                  int order)
{
    return {{"item_field_uid", uid},
            {"label", label},
            {"orde", order},
            {"type", type},
            {"value", bridge.encryptToProtectedText(value)}};
}

QJsonObject item(const QString& uuid, const char* templateName, const char* category, const QString& title,
                 const QJsonArray& fields, const QString& vault)
{
    return {{"uuid", uuid},         {"vault_uuid", vault}, {"template", templateName},
            {"category", category}, {"title", title},      {"fields", fields}};
}

QJsonObject login(const CommandProcessorUI& bridge, const Login& login, const QString& vault)
{
    QJsonArray fields{field(bridge, 10, "Username", "username", QString::fromUtf8(login.username), 1),
                      field(bridge, 11, "Password", "password", QString::fromUtf8(login.password), 2),
                      field(bridge, 13, "Website", "url", QString::fromUtf8(login.url), 3)};
    // Only the first character is looked at, so a login without a key must hold "" and not a null
    // pointer. The field is then left out rather than stored empty; when present, order 4 puts it
    // after the three above.
    if (*login.oneTimeKey)
        fields.append(field(bridge, 102, "One-time code", "totp", QString::fromUtf8(login.oneTimeKey), 4));
    QJsonObject record = item(login.uuid, "login.default", "login", QString::fromUtf8(login.title), fields, vault);
    // As with the key, an empty note leaves the record without a "note" entry.
    if (*login.note)
        record.insert("note", bridge.encryptToProtectedText(QString::fromUtf8(login.note)));
    return record;
}

QJsonObject send(const CommandProcessorUI& bridge, const char* type, const char* action, const QJsonObject& data,
                 const QString& vault)
{
    return bridge.sendCommand({{"type", type}, {"action", action}, {"vault_uuid", vault}, {"data", data}});
}

bool add(const CommandProcessorUI& bridge, const QJsonObject& item, const QJsonArray& tags, const QString& vault)
{
    const QJsonObject added = send(bridge, "item", "add", {{"item", item}, {"tags", tags}}, vault);
    // The whole reply is printed, so the core's error details show up in the test's output.
    if (!added.value("success").toBool())
        std::fprintf(stderr, "%s\n", QJsonDocument(added).toJson().constData());
    return added.value("success").toBool();
}

} // namespace SeedItems
