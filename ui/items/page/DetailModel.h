/*
 * Declares the object behind the item page, which the interface binds to through properties and
 * calls through slots and invokables. Two maps carry its state: selectedMeta_, what the list
 * handed over, and item_, the item as fetched for it; an empty item_ means that nothing is loaded.
 * handleItemSelected fills both, and reloading events, unlocking and refreshes go through it again
 * while a selection is kept. The row models are created once with this object and refilled on a
 * load, so their pointers stay the same while their content changes.
 */
#pragma once

#include "items/services/ItemServices.h"

#include "shell/enums/KelvraEnum.h"

#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class DetailAttachmentsModel;
class DetailFieldsModel;
class FieldTypesModel;
class QTimer;
class WebFieldModel;
class WebformModel;

// The back end of the item page: loads the item the list selected, turns its
// fields into the page's rows, keeps the flags and texts the page binds to, and
// follows the core's events so that the page shows what is stored. Field values
// and the note stay protected text.
class DetailModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showingItem READ showingItem WRITE setShowingItem NOTIFY showingItemChanged)
    Q_PROPERTY(bool showingPassword READ showingPassword WRITE setShowingPassword NOTIFY showingPasswordChanged)
    Q_PROPERTY(int visiblePasswordCount READ visiblePasswordCount WRITE setVisiblePasswordCount NOTIFY
                   visiblePasswordCountChanged)
    Q_PROPERTY(DetailFieldsModel* fieldsModel READ fieldsModel NOTIFY fieldsModelChanged)
    Q_PROPERTY(DetailAttachmentsModel* attachmentsModel READ attachmentsModel NOTIFY attachmentsModelChanged)
    Q_PROPERTY(FieldTypesModel* fieldTypesModel READ fieldTypesModel NOTIFY fieldTypesModelChanged)
    Q_PROPERTY(WebformModel* webformModel READ webformModel NOTIFY webformModelChanged)
    Q_PROPERTY(bool webformExists READ webformExists WRITE setWebformExists NOTIFY webformExistsChanged)
    Q_PROPERTY(WebFieldModel* webFieldsModel READ webFieldsModel NOTIFY onWebFieldsModelChanged)
    Q_PROPERTY(QString itemTitle READ itemTitle NOTIFY itemTitleChanged)
    Q_PROPERTY(QString itemVaultUUID READ itemVaultUUID NOTIFY itemVaultUUIDChanged)
    Q_PROPERTY(QString itemNote READ itemNote NOTIFY itemNoteChanged)
    Q_PROPERTY(QString itemIconPath READ itemIconPath NOTIFY itemIconPathChanged)
    Q_PROPERTY(QString itemIconFavIconPath READ itemIconFavIconPath NOTIFY itemIconFavIconPathChanged)
    Q_PROPERTY(QString lastModifiedString READ lastModifiedString NOTIFY lastModifiedStringChanged)
    Q_PROPERTY(QString createdOnString READ createdOnString NOTIFY createdOnStringChanged)
    Q_PROPERTY(bool favorite READ favorite NOTIFY favoriteChanged)
    Q_PROPERTY(bool usernameExists READ usernameExists WRITE setUsernameExists NOTIFY usernameExistsChanged)
    Q_PROPERTY(bool emailExists READ emailExists WRITE setEmailExists NOTIFY emailExistsChanged)
    Q_PROPERTY(bool passwordExists READ passwordExists WRITE setPasswordExists NOTIFY passwordExistsChanged)
    Q_PROPERTY(bool urlExists READ urlExists WRITE setUrlExists NOTIFY urlExistsChanged)
    Q_PROPERTY(bool totpExists READ totpExists WRITE setTotpExists NOTIFY totpExistsChanged)
    Q_PROPERTY(bool readOnly READ readOnly WRITE setReadOnly NOTIFY readOnlyChanged)
    Q_PROPERTY(bool autosubmitVisible READ autosubmitVisible WRITE setAutosubmitVisible NOTIFY autosubmitVisibleChanged)
    Q_PROPERTY(bool autosubmitLogin READ autosubmitLogin WRITE setAutosubmitLogin NOTIFY autosubmitLoginChanged)
    Q_PROPERTY(bool canShare READ canShare WRITE setCanShare NOTIFY canShareChanged)
    Q_PROPERTY(bool supportTotp READ supportTotp WRITE setSupportTotp NOTIFY supportTotpChanged)
    Q_PROPERTY(QString twofaHelpLink READ twofaHelpLink WRITE setTwofaHelpLink NOTIFY twofaHelpLinkChanged)
public:
    // The page's modification time is renewed every half minute while the timer runs.
    static constexpr int kTimeRefreshMillis = 30000;

    // Copies the services struct. Its primaryVault and events may be null: loading then does not
    // wait for the vault, or no core events arrive.
    explicit DetailModel(const ItemServices& services, QObject* parent = nullptr);
    ~DetailModel() override;

    bool showingItem() const { return showingItem_; }
    bool showingPassword() const { return showingPassword_; }
    int visiblePasswordCount() const { return visiblePasswordCount_; }
    DetailFieldsModel* fieldsModel() const { return fieldsModel_; }
    DetailAttachmentsModel* attachmentsModel() const { return attachmentsModel_; }
    FieldTypesModel* fieldTypesModel() const { return fieldTypesModel_; }
    WebformModel* webformModel() const { return webformModel_; }
    bool webformExists() const { return webformExists_; }
    WebFieldModel* webFieldsModel() const { return webFieldsModel_; }
    QString itemTitle() const;
    QString itemVaultUUID() const;
    QString itemNote() const;
    QString itemIconPath() const { return itemIconPath_; }
    QString itemIconFavIconPath() const { return itemIconFavIconPath_; }
    // Empty when the item has no modification time; otherwise an age, which changes as time passes
    // although the item does not.
    QString lastModifiedString() const;
    QString createdOnString() const;
    bool favorite() const;
    bool usernameExists() const { return usernameExists_; }
    bool emailExists() const { return emailExists_; }
    bool passwordExists() const { return passwordExists_; }
    bool urlExists() const { return urlExists_; }
    bool totpExists() const { return totpExists_; }
    bool readOnly() const { return readOnly_; }
    bool autosubmitVisible() const { return autosubmitVisible_; }
    bool autosubmitLogin() const { return autosubmitLogin_; }
    bool canShare() const { return canShare_; }
    bool supportTotp() const { return supportTotp_; }
    QString twofaHelpLink() const { return twofaHelpLink_; }

    // The tags of the shown item, each as its folder names joined with ":".
    QVariantList tags() const { return tags_; }
    bool timerActive() const;

    // The page's rows and web-field rows of an item's fields, in field order.
    struct SplitFields {
        // Holds headings and separators besides the fields, so its size is not the number of
        // fields.
        QVariantList pageRows;
        QVariantList webFieldRows;
    };
    // Depends on its argument alone, so it can be called without a model object. Deleted fields
    // are left out of both lists, as are types that begin with a dot and fields without a value;
    // headings stay only if a field follows them.
    static SplitFields splitFields(const QVariantList& fields);

signals:
    // Sent last, after a load or clear() has updated the models and texts, so a receiver finds the
    // new state.
    void reload();
    void showEditPage(QString uuid, QString vaultUUID);
    void showDetailPage(QString uuid, QString vaultUUID);
    void fieldsModelChanged(DetailFieldsModel* fieldsModel);
    void fieldTypesModelChanged(FieldTypesModel* fieldTypesModel);
    void webformModelChanged(WebformModel* webformModel);
    void onWebFieldsModelChanged(WebFieldModel* webFieldsModel);
    void itemTitleChanged(QString itemTitle);
    void itemNoteChanged(QString itemNote);
    void attachmentsModelChanged(DetailAttachmentsModel* attachmentsModel);
    void itemVaultUUIDChanged(QString itemVaultUUID);
    void itemIconPathChanged(QString itemIconPath);
    void lastModifiedStringChanged(QString lastModifiedString);
    void webformExistsChanged(bool webformExists);
    void showingItemChanged(bool showingItem);
    void favoriteChanged(bool favorite);
    void usernameExistsChanged(bool usernameExists);
    void emailExistsChanged(bool emailExists);
    void passwordExistsChanged(bool passwordExists);
    void urlExistsChanged(bool urlExists);
    void totpExistsChanged(bool totpExists);
    void createdOnStringChanged(QString createdOnString);
    void readOnlyChanged(bool readOnly);
    void autosubmitVisibleChanged(bool autosubmitVisible);
    void autosubmitLoginChanged(bool autosubmitLogin);
    void canShareChanged(bool canShare);
    void itemIconFavIconPathChanged(QString itemIconFavIconPath);
    void showingPasswordChanged(bool showingPassword);
    void visiblePasswordCountChanged(int visiblePasswordCount);
    void contentCopiedToClipboard();
    void supportTotpChanged(bool supportTotp);
    void twofaHelpLinkChanged(QString twofaHelpLink);
    void settingsItemFavourite(bool inProgress);

public slots:
    // vaultUUID is not used: the vault is taken from dataObject, where "uuid" and "vault_uuid"
    // together tell whether the event concerns the shown item.
    void handleNotification(const QString& name, const QString& type, const QJsonObject& dataObject,
                            const QString& vaultUUID);
    // Expects a map with "uuid" and "vault_uuid". An empty map or an empty uuid clears the page,
    // as does a failed fetch. The password display state is reset on each call, also when the same
    // item is loaded again.
    void handleItemSelected(const QVariant& selectedItemMeta);
    void handleSidebarSelectionTypeChanged(KelvraEnum::SidebarSelectionType type);
    void updateTime();
    // Starts the timer for true and stops it for false; the constructor connects it to
    // showingItemChanged.
    void stopTimer(bool isItemShowing);
    void reloadFavIcon(const QString& favUrl, const QString& favDomain);
    // The setters from here to setTwofaHelpLink compare first and signal only on a change; they
    // alter the page's state and send nothing to the core themselves.
    void setWebformExists(bool webformExists);
    void setShowingItem(bool showingItem);
    void setUsernameExists(bool usernameExists);
    void setEmailExists(bool emailExists);
    void setPasswordExists(bool passwordExists);
    void setUrlExists(bool urlExists);
    void setTotpExists(bool totpExists);
    void setReadOnly(bool readOnly);
    void setAutosubmitVisible(bool autosubmitVisible);
    void setAutosubmitLogin(bool autosubmitLogin);
    void setCanShare(bool canShare);
    void setShowingPassword(bool showingPassword);
    void setVisiblePasswordCount(int visiblePasswordCount);
    void setSupportTotp(bool supportTotp);
    void setTwofaHelpLink(const QString& twofaHelpLink);
    // Only web addresses are opened; a bare host name is taken as https.
    void handleUrlCicked(int fieldUID, const QString& url);
    void handleEmailClicked(const QString& email);

public:
    Q_INVOKABLE QString getUUID() const { return item_.value("uuid").toString(); }
    // The list's own data for the selection, not the fetched item; handleItemSelected accepts it
    // again to load the same item.
    Q_INVOKABLE QVariantMap getSelectedMetaMap() const { return selectedMeta_; }
    // The fields as fetched, deleted and empty ones included, unlike the rows splitFields makes.
    Q_INVOKABLE QVariantList getFields() const { return item_.value("fields").toList(); }
    Q_INVOKABLE QVariantList getTags() const { return tags_; }
    Q_INVOKABLE bool isTOTPExists() const;
    // Opens the shown item in the editor, or the page again.
    Q_INVOKABLE void showEdit();
    Q_INVOKABLE void showDetail();
    Q_INVOKABLE void copyFirstFieldOfType(const QString& fieldType);
    Q_INVOKABLE void copyUsername();
    Q_INVOKABLE void launchURL();
    Q_INVOKABLE void addCurrentItemToRecent();
    Q_INVOKABLE bool setItemFav(bool fav);
    Q_INVOKABLE bool setItemAutoSubmitLogin(bool autosubmit);
    Q_INVOKABLE bool deleteItem();
    // Newest first.
    Q_INVOKABLE QVariantList getHistoryForFieldUid(int fieldUid);
    Q_INVOKABLE bool restoreHistoryForField(int fieldUID, int historyIndex);

    // The security audit's findings for the shown item.
    Q_INVOKABLE bool isItemBreached() const;
    Q_INVOKABLE QString breachLearnMoreLink() const;
    Q_INVOKABLE bool expiredCreditCard() const;
    Q_INVOKABLE int passwordExpiringRemainingDays() const;
    Q_INVOKABLE bool isTwoFAExists() const;
    Q_INVOKABLE QStringList twoFAoptions();
    Q_INVOKABLE bool shouldShowAlertForAuditType(const QString& sidebarUUID) const;
    Q_INVOKABLE int showAlertPriority() const;
    Q_INVOKABLE void refreshCurrentItem();
    Q_INVOKABLE void handleAppLockState(bool locked);
    // Loads the item's saved web form and its web fields again (DetailModelWebForm.cpp).
    Q_INVOKABLE void refreshWebForm();

private:
    QJsonObject sendItemCommand(const char* action, const QJsonObject& extra);
    QJsonObject itemMetaList() const;
    void copyFirstFieldOfTypes(const QStringList& types, bool oneTimeCode);
    // Empties the page and forgets the selection, so reloadCurrent has nothing to load until
    // another item is selected.
    void clear();
    void reloadCurrent();
    bool vaultReady() const;
    // Call it after item_ is replaced: the note read from there counts towards canShare.
    void updateFieldFlags(const QVariantList& pageRows);
    void loadAttachments(const QString& uuid, const QString& vault);
    void loadTags(const QString& uuid, const QString& vault);
    void loadWebForm(const QString& uuid, const QString& vault);
    QVariantList fieldsForMapping(const QString& uuid, const QString& vault);
    // Sets both icon paths without signalling; the caller has to emit the changes.
    void computeIconPaths(const QString& favUrl);
    bool modifiedRecently() const;
    bool autosubmitPossible() const;
    // member is changed in place and changed names the signal to send, which lets one function
    // serve all the bool properties.
    void setFlag(bool& member, bool value, void (DetailModel::*changed)(bool));

    ItemServices services_;
    QVariantMap selectedMeta_;
    // The "item" object of the fetch reply as a map, and the source of the title, note, favorite
    // flag, times and fields.
    QVariantMap item_;
    QVariantList tags_;
    // The models and the timer are created in the constructor with this object as parent, so Qt
    // deletes them with it; do not delete them by hand.
    DetailFieldsModel* fieldsModel_;
    DetailAttachmentsModel* attachmentsModel_;
    WebformModel* webformModel_;
    WebFieldModel* webFieldsModel_;
    FieldTypesModel* fieldTypesModel_;
    // Both paths are kept results of computeIconPaths, not read from item_ on demand as the title
    // is, so they must be computed again when the icon changes.
    QString itemIconPath_;
    QString itemIconFavIconPath_;
    QString twofaHelpLink_;
    QTimer* timer_;
    bool webformExists_ = false;
    bool showingItem_ = false;
    bool usernameExists_ = false;
    bool passwordExists_ = false;
    bool urlExists_ = false;
    bool totpExists_ = false;
    bool emailExists_ = false;
    // Follows the sidebar selection, not the item: true in the trash and the archive, and left as
    // it is by clear().
    bool readOnly_ = false;
    // Tells whether the item has the fields that auto-submit needs, while autosubmitLogin_ below
    // is the item's stored setting; either can be true without the other.
    bool autosubmitVisible_ = false;
    bool autosubmitLogin_ = false;
    // True with at least one page row that has a value, or with a note; web fields alone are not
    // enough.
    bool canShare_ = false;
    bool showingPassword_ = false;
    bool supportTotp_ = false;
    // Back to false after each completed load, including a reload of the same item, and after
    // clear().
    bool addedToRecent_ = false;
    int visiblePasswordCount_ = 0;
};
