/*
 * Exposes one template to the editor screen as a list model, with a row for each field and
 * properties for title, page title and icon. A showTemplatePage slot has to load a template first;
 * the invokable methods then edit it in memory, and saveAction sends the result. The template map
 * and the rows inherited from ListModelBase are separate copies of the fields, brought together on
 * load and on save.
 */
#pragma once

#include "items/models/ListModelBase.h"
#include "items/services/ItemServices.h"

#include <QJsonObject>
#include <QVariantMap>

#include <functional>

// The back end of the template editor: the template being edited (title,
// category, icon) and its field definitions, saved with one command.
class EditTemplateModel : public ListModelBase {
    Q_OBJECT
    Q_PROPERTY(QString templateTitle READ templateTitle NOTIFY templateTitleChanged)
    Q_PROPERTY(QString pageTitle READ pageTitle NOTIFY pageTitleChanged)
    Q_PROPERTY(QString iconPath READ iconPath WRITE setIconPath NOTIFY iconPathChanged)
public:
    // The first role is one above Qt::UserRole, which is 256, so these stay clear of Qt's built-in
    // roles.
    enum Roles { LabelRole = 257, SensitiveRole, TypeRole, UidRole };
    using RandomSource = std::function<quint32()>;

    explicit EditTemplateModel(const ItemServices& services, QObject* parent = nullptr);

    QString templateTitle() const { return template_.value("title").toString(); }
    QString pageTitle() const;
    QString iconPath() const { return iconPath_; }
    bool editMode() const { return editMode_; }
    QVariantMap templateMap() const { return template_; }
    // Replaces the generator that generateCustomUIDforNewField draws from.
    void setRandomSource(RandomSource source) { random_ = std::move(source); }

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void reload();
    void templateTitleChanged(QString itemTitle);
    void pageTitleChanged(QString pageTitle);
    void iconPathChanged(QString iconPath);

public slots:
    void showTemplatePageForEditMode(const QString& templateUUID, const QString& categoryUUID,
                                     const QString& vaultUUID);
    void showTemplatePageForNewMode(const QString& categoryUUID, const QString& vaultUUID);
    void showTemplatePageForDuplicateMode(const QString& templateUUID, const QString& targetCategoryUUID,
                                          const QString& vaultUUID);
    // Changes only the path shown; the icon saved with the template is set by setIconWithImage and
    // setIconWithCustom.
    void setIconPath(const QString& iconPath);

public:
    Q_INVOKABLE bool saveAction();
    Q_INVOKABLE void setTemplateTitle(const QString& title) { template_["title"] = title; }
    // showTemplatePageForNewMode writes the same key, so the spelling must stay alike in both
    // places.
    Q_INVOKABLE void setTemplateCategoryUUID(const QString& categoryUUID) { template_["cateogry_uuid"] = categoryUUID; }
    Q_INVOKABLE QVariant getWithUUID(const QString& uuid) const;
    Q_INVOKABLE void setValue(int index, const QString& value);
    Q_INVOKABLE void setFieldData(int index, const QVariantMap& changedMeta);
    // Fields the list leaves out keep their place after the listed ones.
    Q_INVOKABLE void arrangeFieldWithOrderUUIDs(const QVariantList& orderedUUIDs);
    Q_INVOKABLE QVariantList items() const { return rows_; }
    // Gives the row of the first field whose uid, written as a decimal number, equals the text, or
    // -1.
    Q_INVOKABLE int indexOfUuid(const QString& uuid) const;
    // The uid, label and type must come from the caller; order, deletion mark, time and
    // sensitivity are filled in.
    Q_INVOKABLE void append(QVariantMap newFieldMap);
    Q_INVOKABLE void remove(int index);
    Q_INVOKABLE int generateCustomUIDforNewField() const;
    Q_INVOKABLE int getLargestOrderNumberInItem() const;
    Q_INVOKABLE void setIconWithImage(const QString& imageFile);
    Q_INVOKABLE void setIconWithCustom(const QString& uuid, const QString& vaultUUID);

private:
    // Replaces the template with the core's reply when it succeeded.
    bool load(const char* action, const QJsonObject& data);
    // To be called only after load returned true, since it reads the new template_.
    void loaded(bool newUuid);
    QJsonObject send(const char* action, const QJsonObject& data) const;
    QString activeVaultUuid() const;

    ItemServices services_;
    // Its "field_json" lags behind the rows while fields are edited; saveAction refreshes it.
    QVariantMap template_;
    // Decides between updating and adding on save; a duplicate counts as adding.
    bool editMode_ = false;
    QString iconPath_;
    QString vaultUUID_;
    RandomSource random_;
};
