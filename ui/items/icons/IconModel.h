#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QVariantList>

// The built-in icons of the icon picker, by folder ("web", "misc", "cc",
// "legacy"), read once from the catalogue compiled into the program.
class IconModel : public QObject {
    Q_OBJECT
public:
    explicit IconModel(const QString& cataloguePath = QStringLiteral(":/resources/cardicons.json"),
                       QObject* parent = nullptr);

public slots:
    // The folder's icons in catalogue order; with a search text only those
    // whose name or own file name contains it, ignoring case.
    QVariantList getIconsFromFolder(QString folderPath, QString searchText);

private:
    void load();

    QString cataloguePath_;
    QMap<QString, QVariantList> groups_;
};
