/*
 * Serves picker rows from a JSON array of icons, sorted into folder groups. The first request
 * loads the catalogue; later ones filter the groups kept in memory. An entry's icon path decides
 * its group, and an entry that fits none is dropped.
 */
#include "items/icons/IconModel.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>

namespace {

// The folder of an icon path; empty for one that belongs to none. The tests
// are prefix tests in this order, as the catalogue's folders were laid out.
QString folderOf(const QString& icon)
{
    if (icon.startsWith("web/"))
        return "web";
    for (const char* folder : {"misc", "legacy", "cc"})
        if (icon.startsWith(folder))
            return folder;
    return {};
}

QVariantMap rowOf(const QJsonObject& entry)
{
    const QString icon = entry.value("icon").toString();
    return {{"path", QString("image://customicon/%1%2").arg("asset_", icon)},
            {"name", entry.value("name").toString()},
            {"icon_name", icon.mid(icon.lastIndexOf('/') + 1)},
            {"subpath", icon},
            {"uuid", QString()}};
}

} // namespace

IconModel::IconModel(const QString& cataloguePath, QObject* parent) : QObject(parent), cataloguePath_(cataloguePath) {}

void IconModel::load()
{
    QFile file(cataloguePath_);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    // The JSON parser rejects bytes after the document, so everything from the first zero byte on
    // is cut off.
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    // Creating the groups up front makes groups_ non-empty even when the catalogue cannot be read,
    // so load() runs once and not on each request.
    for (const char* folder : {"web", "misc", "legacy", "cc"})
        groups_.insert(folder, {});
    for (const QJsonValue& element : QJsonDocument::fromJson(bytes).array()) {
        const QJsonObject entry = element.toObject();
        const QString folder = folderOf(entry.value("icon").toString());
        if (!folder.isEmpty())
            groups_[folder].append(rowOf(entry));
    }
}

QVariantList IconModel::getIconsFromFolder(QString folderPath, QString searchText)
{
    if (groups_.isEmpty())
        load();
    const QVariantList& group = groups_[folderPath];
    if (searchText.isEmpty())
        return group;
    QVariantList found;
    for (const QVariant& element : group) {
        const QVariantMap row = element.toMap();
        if (row.value("name").toString().contains(searchText, Qt::CaseInsensitive) ||
            row.value("icon_name").toString().contains(searchText, Qt::CaseInsensitive))
            found.append(row);
    }
    return found;
}
