#pragma once

#include "items/services/ItemServices.h"

#include <QJsonObject>
#include <QObject>
#include <QVariantList>

// The lists from which the user picks what kind of item to create and which
// templates to manage. Every call asks the core again; a refused command gives
// an empty list or false.
class TemplateModel : public QObject {
    Q_OBJECT
public:
    explicit TemplateModel(const ItemServices& services, QObject* parent = nullptr);

    // The vault's own categories by title, then the built-in ones in the core's order.
    Q_INVOKABLE QVariantList getAllCategories(const QString& vaultUUID);
    // Custom templates first, each category's "other" template last; "login" keeps the core's order.
    Q_INVOKABLE QVariantList getAllTemplatesForCategoryUUID(const QString& categoryUUID, const QString& vaultUUID);
    Q_INVOKABLE QVariantList getAllCustomTemplates(const QString& vaultUUID);
    Q_INVOKABLE QVariantList getAllTemplates(const QString& vaultUUID);
    Q_INVOKABLE bool deleteTemplate(const QString& templateUUID, const QString& vaultUUID);

    // Titles compared in upper case.
    static void sortByTitle(QVariantList& rows);
    static void sortForCategory(QVariantList& rows);

private:
    QJsonObject send(const char* action, const QJsonObject& data, const QString& vaultUuid) const;
    QString activeVaultUuid(const QString& fallback) const;

    ItemServices services_;
};
