/*
 * Declares the object behind a QML page that shows one item. The item is kept as a single
 * QVariantMap, and the title, vault, note, uuid, fields and favourite state are read out of it on
 * request, so replacing the map changes those answers together. The presence flags, the visibility
 * and the tags are stored beside the map and have to be brought in step when the item changes. QML
 * reads through properties and invokable methods, while other objects reach the page through its
 * slots and hear from it through its signals.
 */
#pragma once

#include <QJsonObject>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

// Pointers are all this header needs of these classes, so forward declarations are enough; a
// source file that calls into one must include its header.
class CommandProcessorUI;
class DetailFieldsModel;
class FieldTypesModel;

// The assistant's item page: the chosen item's visible fields with separators,
// its tags, which kinds of value it holds, and the page's copy, open,
// favourite and edit actions.
class Helperdetailmodel : public QObject {
    Q_OBJECT
    Q_PROPERTY(DetailFieldsModel* fieldsModel READ fieldsModel NOTIFY fieldsModelChanged)
    Q_PROPERTY(FieldTypesModel* fieldTypesModel READ fieldTypesModel NOTIFY fieldTypesModelChanged)
    Q_PROPERTY(bool isDetailVisible READ isDetailVisible WRITE setDetailVisible NOTIFY detailVisibleChanged)
    Q_PROPERTY(QString itemTitle READ itemTitle NOTIFY itemTitleChanged)
    Q_PROPERTY(QString itemVaultUUID READ itemVaultUUID NOTIFY itemVaultUUIDChanged)
    Q_PROPERTY(QString itemNote READ itemNote NOTIFY itemNoteChanged)
    Q_PROPERTY(QString itemIconPath READ itemIconPath NOTIFY itemIconPathChanged)
    Q_PROPERTY(bool usernameExists READ usernameExists WRITE setUsernameExists NOTIFY usernameExistsChanged)
    Q_PROPERTY(bool passwordExists READ passwordExists WRITE setPasswordExists NOTIFY passwordExistsChanged)
    Q_PROPERTY(bool urlExists READ urlExists WRITE setUrlExists NOTIFY urlExistsChanged)
    Q_PROPERTY(bool totpExists READ totpExists WRITE setTotpExists NOTIFY totpExistsChanged)
public:
    // Both members start out absent. Calling an empty std::function throws std::bad_function_call,
    // so copyText has to be set or tested before it is used.
    struct Services {
        CommandProcessorUI* bridge = nullptr;
        std::function<void(const QString& text)> copyText;
    };

    explicit Helperdetailmodel(Services services, QObject* parent = nullptr);

    // The rows the page shows for an item's fields.
    static QVariantList displayRows(const QVariantList& fields);

    DetailFieldsModel* fieldsModel() const { return fields_; }
    FieldTypesModel* fieldTypesModel() const { return fieldTypes_; }
    bool isDetailVisible() const { return isDetailVisible_; }
    // A missing key yields an invalid QVariant, which toString turns into an empty string, so with
    // no item loaded the title is "". Changing item_ announces nothing by itself: QML bindings
    // follow only once the matching signal is emitted.
    QString itemTitle() const { return item_.value("title").toString(); }
    QString itemVaultUUID() const { return item_.value("vault_uuid").toString(); }
    QString itemNote() const { return item_.value("note").toString(); }
    QString itemIconPath() const;
    bool usernameExists() const { return usernameExists_; }
    bool passwordExists() const { return passwordExists_; }
    bool urlExists() const { return urlExists_; }
    bool totpExists() const { return totpExists_; }

    // The item's own field list, as opposed to the rows that displayRows makes for the page. An
    // item without fields gives an empty list.
    Q_INVOKABLE QVariantList getFields() const { return item_.value("fields").toList(); }
    Q_INVOKABLE QString getUUID() const { return item_.value("uuid").toString(); }
    Q_INVOKABLE QString getTitle() const { return itemTitle(); }
    Q_INVOKABLE QString getNote() const { return itemNote(); }
    Q_INVOKABLE QString getLastModifiedString() const;
    Q_INVOKABLE QVariantList getHistoryForFieldUid(int fieldUid) const;
    // Without a "favorite" key toBool gives false, so such an item counts as not favourite.
    Q_INVOKABLE bool isFavorite() const { return item_.value("favorite").toBool(); }
    Q_INVOKABLE bool isTOTPExists() const;
    Q_INVOKABLE bool setItemFav(bool favorite);
    Q_INVOKABLE QVariantList getTags() const { return tags_; }
    Q_INVOKABLE void copyFirstFieldOfType(const QString& fieldType);
    Q_INVOKABLE void copyUsername();
    // The value of the one field a page row shows, by its uid.
    Q_INVOKABLE void copyFieldWithUid(int fieldUid);
    Q_INVOKABLE void launchURL();
    Q_INVOKABLE void handleUrlCicked(int fieldUID, const QString& url);
    Q_INVOKABLE void addCurrentItemToRecent();

signals:
    void hideWindow();
    void popDetail();
    void reload();
    void showEditPage(QString uuid, QString vaultUUID);
    void fieldsModelChanged(DetailFieldsModel* fieldsModel);
    void fieldTypesModelChanged(FieldTypesModel* fieldTypesModel);
    void itemTitleChanged(QString itemTitle);
    void itemNoteChanged(QString itemNote);
    void itemVaultUUIDChanged(QString itemVaultUUID);
    void itemIconPathChanged(QString itemIconPath);
    void openUrlRequested(QVariantMap urlInfomap, QString clientUUID);
    void detailVisibleChanged(bool isVisible);
    void usernameExistsChanged(bool usernameExists);
    void passwordExistsChanged(bool passwordExists);
    void urlExistsChanged(bool urlExists);
    void totpExistsChanged(bool totpExists);
    void contentCopiedToClipboard();

public slots:
    void handleNotification(QString name, QString type, QJsonObject dataObject, QString vaultUUID);
    void handleItemSelected(QVariantMap selectedItemMeta, QString clientUUID);
    void refreshCurrentItem();
    void showEdit();
    void handleHelperWindowVisibleChanged(bool visible);
    // Also the WRITE function of the isDetailVisible property, so a QML assignment and a connected
    // signal run the same code.
    void setDetailVisible(bool visible);
    void setUsernameExists(bool value);
    void setPasswordExists(bool value);
    void setUrlExists(bool value);
    void setTotpExists(bool value);

private:
    // Takes the flag by reference and its signal as a member pointer, so one body can serve
    // several setters. A signal with a single bool argument fits, as detailVisibleChanged and the
    // four presence signals have.
    void setFlag(bool& flag, bool value, void (Helperdetailmodel::*changed)(bool));
    void clearPage();
    void announceItem();
    void updatePresence(const QVariantList& rows);
    void loadTags();
    QVariantMap firstFieldOf(const QStringList& types) const;
    QString plainText(const QString& protectedText) const;
    void copyValueOf(const QVariantMap& field);

    Services services_;
    QString clientUuid_;
    QVariantMap selectedMeta_;
    QVariantMap item_;
    QVariantList tags_;
    // Neither pointer has a default value, unlike the flags below, so the constructor must set
    // both before a getter runs.
    DetailFieldsModel* fields_;
    FieldTypesModel* fieldTypes_;
    bool isDetailVisible_ = false;
    bool usernameExists_ = false;
    bool totpExists_ = false;
    bool urlExists_ = false;
    bool passwordExists_ = false;
    bool reportedRecent_ = false;
};
