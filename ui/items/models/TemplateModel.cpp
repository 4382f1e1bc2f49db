/*
 * Asks the core for categories and templates and shapes the replies into rows for lists. Each
 * public request goes through send and is checked by succeeded; a list reply is then converted
 * and, for some lists, sorted. No result is kept here, so after deleteTemplate the caller has to
 * fetch its lists again to see the change.
 */
#include "items/models/TemplateModel.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/util/UIUtils.h"

#include <QJsonArray>

#include <algorithm>

namespace {

// The core sends "success" as a boolean; anything else counts as a refusal.
bool succeeded(const QJsonObject& reply) { return reply.value("success").toBool(false); }

// A missing key or a value that is not an array gives an empty array, so such a reply yields no
// rows.
QJsonArray arrayOf(const QJsonObject& reply, const char* key) { return reply.value(key).toArray(); }

QVariantMap templateRow(const QJsonObject& object, const QString& iconVault, bool withCustom)
{
    QVariantMap row{{"title", object.value("title").toString()},
                    {"cateogry_uuid", object.value("cateogry_uuid").toString()},
                    {"uuid", object.value("uuid").toVariant()},
                    {"iconPath", iconImageUrlForType(object.value("icon").toObject().toVariantMap(), iconVault)}};
    // sortForCategory reads this value; rows built without it count as 0 there.
    if (withCustom)
        row.insert("custom", object.value("custom").toInt(0));
    return row;
}

QVariantList templateRows(const QJsonArray& templates, const QString& iconVault, bool withCustom)
{
    QVariantList rows;
    for (const QJsonValue& value : templates)
        rows.append(templateRow(value.toObject(), iconVault, withCustom));
    return rows;
}

QString title(const QVariant& row) { return row.toMap().value("title").toString(); }

bool isOther(const QVariant& row) { return row.toMap().value("uuid").toString().endsWith(".other"); }

} // namespace

TemplateModel::TemplateModel(const ItemServices& services, QObject* parent) : QObject(parent), services_(services) {}

QJsonObject TemplateModel::send(const char* action, const QJsonObject& data, const QString& vaultUuid) const
{
    // The empty object has no "success", so callers treat an absent bridge like a refused command.
    if (!services_.bridge)
        return {};
    return services_.bridge->sendCommand(
        {{"type", "template"}, {"action", action}, {"data", data}, {"vault_uuid", vaultUuid}});
}

QString TemplateModel::activeVaultUuid(const QString& fallback) const
{
    const QString active = services_.activeVaultUuid ? services_.activeVaultUuid() : QString();
    return active.isEmpty() ? fallback : active;
}

void TemplateModel::sortByTitle(QVariantList& rows)
{
    // Titles that match in upper case compare as equal, and std::sort may leave them in either
    // order.
    std::sort(rows.begin(), rows.end(),
              [](const QVariant& a, const QVariant& b) { return title(a).toUpper() < title(b).toUpper(); });
}

void TemplateModel::sortForCategory(QVariantList& rows)
{
    std::sort(rows.begin(), rows.end(), [](const QVariant& a, const QVariant& b) {
        // Exactly one of the two is an "other" row here, and a goes first if that one is b. This
        // test comes before custom, so an "other" row stays last even with a high custom value.
        if (isOther(a) != isOther(b))
            return isOther(b);
        const int customA = a.toMap().value("custom").toInt();
        const int customB = b.toMap().value("custom").toInt();
        if (customA != customB)
            return customA > customB;
        // Case counts here, unlike in sortByTitle: Zip comes before apple.
        return title(a) < title(b);
    });
}

QVariantList TemplateModel::getAllCategories(const QString& vaultUUID)
{
    const QJsonObject reply = send("get_categories", {{"hidden_categories", QJsonArray()}}, vaultUUID);
    if (!succeeded(reply))
        return {};
    // Sorting before the join leaves the built-in categories untouched, so they stay behind the
    // custom ones.
    QVariantList rows = arrayOf(reply, "categories-custom").toVariantList();
    sortByTitle(rows);
    return rows + arrayOf(reply, "categories").toVariantList();
}

QVariantList TemplateModel::getAllTemplatesForCategoryUUID(const QString& categoryUUID, const QString& vaultUUID)
{
    const QJsonObject reply = send("get_templates", {{"uuid", categoryUUID}, {"vault_uuid", vaultUUID}}, vaultUUID);
    if (!succeeded(reply))
        return {};
    QVariantList rows = templateRows(arrayOf(reply, "templates"), vaultUUID, true);
    if (categoryUUID != QLatin1String("login"))
        sortForCategory(rows);
    return rows;
}

QVariantList TemplateModel::getAllCustomTemplates(const QString& vaultUUID)
{
    // The command is addressed to the active vault, or to vaultUUID if none is active, while the
    // data still names vaultUUID as the one asked about.
    const QJsonObject reply = send("get_custom_templates", {{"vault_uuid", vaultUUID}}, activeVaultUuid(vaultUUID));
    return succeeded(reply) ? templateRows(arrayOf(reply, "templates"), vaultUUID, false) : QVariantList();
}

QVariantList TemplateModel::getAllTemplates(const QString& vaultUUID)
{
    const QJsonObject reply = send("get_all_templates", {{"vault_uuid", vaultUUID}}, vaultUUID);
    if (!succeeded(reply))
        return {};
    // The custom icons of a vault's templates are that vault's.
    QVariantList rows = templateRows(arrayOf(reply, "templates"), vaultUUID, false);
    sortByTitle(rows);
    return rows;
}

bool TemplateModel::deleteTemplate(const QString& templateUUID, const QString& vaultUUID)
{
    return succeeded(send("delete_template", {{"uuid", templateUUID}, {"vault_uuid", vaultUUID}}, vaultUUID));
}
