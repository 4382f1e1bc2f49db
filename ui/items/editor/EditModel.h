#pragma once

#include "items/services/ItemServices.h"

#include <QJsonObject>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>

class EditAttachmentsModel;
class EditFieldsModel;
class EditTagsModel;

// The back end of the item editor: opens a new item from a template, a stored
// item or a copy of one, keeps its record while the user edits, and saves it
// with its tags and attachments. Field values and the note stay protected text.
class EditModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(EditFieldsModel* fieldsModel READ fieldsModel NOTIFY fieldsModelChanged)
    Q_PROPERTY(EditAttachmentsModel* attachmentsModel READ attachmentsModel NOTIFY attachmentsModelChanged)
    Q_PROPERTY(EditTagsModel* tagsModel READ tagsModel NOTIFY tagsModelChanged)
    Q_PROPERTY(QString itemTitle READ itemTitle NOTIFY itemTitleChanged)
    Q_PROPERTY(QString itemNote READ itemNote NOTIFY itemNoteChanged)
    Q_PROPERTY(QString pageTitle READ pageTitle NOTIFY pageTitleChanged)
    Q_PROPERTY(bool isItemOfNoteType READ isItemOfNoteType NOTIFY itemIsOfNoteTypeChanged)
    Q_PROPERTY(QString itemVaultUUID READ itemVaultUUID WRITE setitemVaultUUID NOTIFY itemVaultUUIDChanged)
    Q_PROPERTY(QString itemCategoryUUID READ itemCategoryUUID WRITE setItemCategoryUUID NOTIFY itemCategoryUUIDChanged)
    Q_PROPERTY(QString itemIconPath READ itemIconPath WRITE setItemIconPath NOTIFY itemIconPathChanged)
    Q_PROPERTY(
        QString itemIconFavIconPath READ itemIconFavIconPath WRITE setItemFavIconPath NOTIFY itemIconFavIconPathChanged)
    Q_PROPERTY(bool isUpdate READ isUpdate WRITE setIsUpdate NOTIFY isUpdateChanged)
    Q_PROPERTY(bool isDuplicate READ isDuplicate WRITE setIsDuplicate NOTIFY isDuplicateChanged)
    Q_PROPERTY(bool favIconIsInUse READ favIconIsInUse WRITE setFavIconIsInUse NOTIFY favIconIsInUseChanged)
public:
    explicit EditModel(const ItemServices& services, QObject* parent = nullptr);
    ~EditModel() override;

    EditFieldsModel* fieldsModel() const { return fieldsModel_; }
    EditAttachmentsModel* attachmentsModel() const { return attachmentsModel_; }
    EditTagsModel* tagsModel() const { return tagsModel_; }
    QString itemTitle() const;
    QString itemNote() const;
    QString pageTitle() const;
    bool isItemOfNoteType() const;
    QString itemVaultUUID() const { return itemVaultUUID_; }
    QString itemCategoryUUID() const { return itemCategoryUUID_; }
    QString itemIconPath() const { return itemIconPath_; }
    QString itemIconFavIconPath() const { return itemIconFavIconPath_; }
    bool isUpdate() const { return isUpdate_; }
    bool isDuplicate() const { return isDuplicate_; }
    bool favIconIsInUse() const { return favIconIsInUse_; }

    QVariantMap itemMap() const { return itemMap_; }
    QVariantList hiddenFields() const { return hiddenFields_; }
    // What a save sends: {"item", "tags"}, with the fields renumbered.
    QJsonObject assembledItem();
    // A field the editor keeps out of its list and sends back unchanged.
    static bool isHiddenField(const QVariantMap& field);

signals:
    void reload();
    void fieldsModelChanged(EditFieldsModel* fieldsModel);
    void itemTitleChanged(QString itemTitle);
    void itemNoteChanged(QString itemNote);
    void attachmentsModelChanged(EditAttachmentsModel* attachmentsModel);
    void pageTitleChanged(QString pageTitle);
    void itemIsOfNoteTypeChanged(bool isItemOfNoteType);
    void itemVaultUUIDChanged(QString itemVaultUUID);
    void itemIconPathChanged(QString itemIconPath);
    void isUpdateChanged(bool isUpdate);
    void isDuplicateChanged(bool isDuplicate);
    void itemCategoryUUIDChanged(QString itemCategoryUUID);
    void tagsModelChanged(EditTagsModel* tagsModel);
    void itemIconTypeChanged(int itemIconType);
    void favIconIsInUseChanged(bool favIconIsInUse);
    void itemIconFavIconPathChanged(QString itemIconFavIconPath);
    // The outcome of saveAction: on failure the editor keeps the user's edits
    // and `message` says why the core refused them.
    void saveSucceeded();
    void saveFailed(QString message);
    // The site-icon lookup of useFavicon: a failure to show, or an answer still to come.
    void showFavIconErrorMessageWithTitle(QString message, QString title);
    void showFavIconFetchInProgress();
    void showFavIconFetchStatus(bool status);
    void showFavIconErrorMessage(QString message);

public slots:
    void setitemVaultUUID(const QString& itemVaultUUID);
    void setItemIconPath(const QString& itemIconPath);
    void setItemIconWithImage(const QString& imageFile);
    void setItemIconWithCustom(const QString& uuid, const QString& vaultUUID);
    void setIsUpdate(bool isUpdate);
    void setIsDuplicate(bool isDuplicate);
    void setItemCategoryUUID(const QString& itemCategoryUUID);
    void setFavIconIsInUse(bool favIconIsInUse);
    void setItemFavIconPath(const QString& itemIconFavIconPath);
    // The core's answer to this item's site-icon lookup (EditModelSiteIcon.cpp).
    void handleNotification(QString name, QString type, QJsonObject dataObject, QString vaultUUID);

public:
    // Shows the site icon of the item's first address, or the item's own icon again.
    Q_INVOKABLE void useFavicon(bool useOrNot);
    Q_INVOKABLE void saveAction();
    Q_INVOKABLE void customIconDeleted(const QString& uuid);
    Q_INVOKABLE bool checkIfAnyUpdate();
    Q_INVOKABLE void changeVaultUUID(const QString& vaultUUID);
    Q_INVOKABLE QVariantList getMatchingTags(const QString& tag, const QString& parentTagPath);
    Q_INVOKABLE bool addTwoFAtoItem(const QString& itemUUID, const QString& vaultUUID, const QVariantMap& fieldData);
    Q_INVOKABLE void showEditPageWithTemplate(const QString& templateType, const QString& vaultUUID,
                                              const QString& tagUUID, const QString& tagVaultUUID);
    Q_INVOKABLE void showEditPageWithTemplate(const QString& templateType, const QString& vaultUUID,
                                              const QString& tagUUID);
    Q_INVOKABLE void showEditPageWithTemplate(const QString& templateType, const QString& vaultUUID);
    Q_INVOKABLE void showEditPageWithUUID(const QString& uuid, const QString& vaultUUID);
    Q_INVOKABLE void showEditPageForDuplicate(const QString& uuid, const QString& vaultUUID);
    Q_INVOKABLE void getMostUsedFieldTypeValue(const QString& fieldType, const QString& prefix);
    Q_INVOKABLE void setItemTitle(const QString& title);
    Q_INVOKABLE void setItemNote(const QString& note);

private:
    QJsonObject send(const char* type, const char* action, const QJsonObject& data, const QString& vaultUuid);
    void filterFields();
    void loadAttachments(const QString& uuid, const QString& vaultUuid);
    void loadTags(const QString& uuid, const QString& vaultUuid);
    void applyOpeningSiteIcon(const QString& vaultUuid);
    void emitTexts();
    void rememberOpenedState();
    void forgetOpenedItem();
    QString activeVaultUuid() const;
    void showSiteIconFailure(int errorType, const QString& fieldLabel);
    QVariantMap icon() const { return itemMap_.value("icon").toMap(); }

    ItemServices services_;
    QVariantMap itemMap_;
    QVariantList hiddenFields_;
    EditFieldsModel* fieldsModel_;
    EditAttachmentsModel* attachmentsModel_;
    EditTagsModel* tagsModel_;
    QString itemVaultUUID_;
    QString itemIconPath_;
    QString itemCategoryUUID_;
    QString itemIconFavIconPath_;
    bool isUpdate_ = false;
    bool isDuplicate_ = false;
    bool favIconIsInUse_ = false;
    // A new item is not stored yet: its changes are told against how it was opened.
    QJsonObject openedItem_;
};
