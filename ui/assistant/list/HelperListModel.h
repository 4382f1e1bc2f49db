/*
 * Declares the model behind the assistant's list, whose state QML reads through bound properties
 * and changes through invokable methods. Requests arrive in the public slots together with the id
 * of the browser's connection, and list results come in separately under a request id. Rows are
 * held in items_, while QML is given a sorting and filtering proxy to display. The current mode,
 * search text, browser id and last request id are shared state, so a change to one entry point has
 * to keep them in step for the others.
 */
#pragma once

#include "assistant/bridge/SecureJson.h"
#include "shell/bridge/ItemRow.h"
#include "shell/enums/KelvraEnum.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPoint>
#include <QSortFilterProxyModel>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

// The header holds only pointers to these classes, so declaring them is enough here. A source file
// that calls into them, or converts ItemListSortProxyModel to its Qt base, must include the full
// header.
class CommandProcessorUI;
class ItemListModel;
class ItemListSortProxyModel;
class MessagingHelper;
class Preferences;
class QItemSelectionModel;

// The assistant's main list: the logins of the page in the browser, recent
// items, favourites, cards, identities or all items; its search, selection and
// the answer that the user's choice sends back to the browser that asked.
class HelperListModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QSortFilterProxyModel* proxyModel READ proxyModel NOTIFY proxyModelChanged)
    Q_PROPERTY(QString headerText READ headerText WRITE setHeaderText NOTIFY headerTextChanged)
    Q_PROPERTY(bool isHttpOnly READ isHttpOnly WRITE setIsHttpOnly NOTIFY isHttpOnlyChanged)
    Q_PROPERTY(QString iFrameText READ iFrameText WRITE setIFrameText NOTIFY iFrameTextChanged)
    Q_PROPERTY(int listCount READ listCount WRITE setListCount NOTIFY listCountChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex WRITE setSelectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(int selectedCount READ selectedCount WRITE setSelectedCount NOTIFY selectedCountChanged)
    Q_PROPERTY(
        bool saveWebformEnabled READ saveWebformEnabled WRITE setSaveWebformEnabled NOTIFY saveWebformEnabledChanged)
    Q_PROPERTY(bool loading READ loading WRITE setLoading NOTIFY loadingChanged)
public:
    // Recents is fixed at 0 and the others count up from it, so Home is 5. A mode inserted in the
    // middle shifts the numbers after it, which matters wherever a number is kept instead of a
    // name; Q_ENUM makes the names usable from QML.
    enum ListMode { Recents = 0, Favorites, SiteLogins, CreditCards, Identities, Home };
    Q_ENUM(ListMode)

    struct Services {
        // Both pointers default to null, so a Services built without them is valid C++ and has to
        // be tested before use.
        CommandProcessorUI* bridge = nullptr;
        Preferences* preferences = nullptr;
        // These are callbacks and not values, so that each call can report the state of that
        // moment. An unset std::function throws when it is called, so test it first.
        std::function<QString()> activeVault;
        std::function<bool()> matchHostname;
        std::function<QPoint()> cursorPosition;
    };

    HelperListModel(MessagingHelper* messaging, Services services, QObject* parent = nullptr);
    ~HelperListModel() override;

    // Defined in the source file because turning proxy_ into its Qt base pointer needs the
    // complete proxy class, which is only declared here. It is the one property without a writer:
    // QML can use the proxy but not replace it.
    QSortFilterProxyModel* proxyModel() const;
    QString headerText() const { return headerText_; }
    bool isHttpOnly() const { return isHttpOnly_; }
    QString iFrameText() const { return iFrameText_; }
    int listCount() const { return listCount_; }
    int selectedIndex() const { return selectedIndex_; }
    int selectedCount() const { return selectedCount_; }
    bool saveWebformEnabled() const { return saveWebformEnabled_; }
    bool loading() const { return loading_; }
    ListMode listMode() const { return listMode_; }
    QString lastRequestUuid() const { return lastRequestUuid_; }

    // The two overloads look an item up by its uuid or by a row number. Taking the address of
    // getItem in C++ therefore needs qOverload to say which one is meant.
    Q_INVOKABLE QVariantMap getItem(const QString& uuid) const;
    Q_INVOKABLE QVariantMap getItem(int row) const;
    Q_INVOKABLE QVariantMap getSelectedItem() const;
    // Converts the whole of items_ at each call, so a caller that wants several rows should keep
    // the result. It reads items_ and not proxy_, so the sorted view's order plays no part.
    Q_INVOKABLE QVariantList getItems() const { return itemRowsToMaps(items_); }
    Q_INVOKABLE QVariantMap emptyIndicatorInfo() const;
    Q_INVOKABLE QVariantList getSelectedItemMetas() const;
    Q_INVOKABLE void selectIndex(int index);
    Q_INVOKABLE void toggleSelection(int index);
    Q_INVOKABLE void deselectAll();
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void selectTill(int from, int to);
    Q_INVOKABLE QVariantList getSelectedIndexes() const;
    Q_INVOKABLE bool isSelected(int index) const;
    Q_INVOKABLE void handleDoubleClicked(QVariantMap selectedItemMeta);
    Q_INVOKABLE void showHomeItems();
    Q_INVOKABLE void showFavorites();
    Q_INVOKABLE void showCreditCards();
    Q_INVOKABLE void showIdentities();
    Q_INVOKABLE void showKelvra() {}
    Q_INVOKABLE void fillPassword(QString pwd);
    Q_INVOKABLE void manualSave();
    Q_INVOKABLE void showRecents();
    Q_INVOKABLE void setSelectionOnItemStartingWith(QString title);
    Q_INVOKABLE QString getCurrentDomain() const { return currentDomain_; }
    Q_INVOKABLE QString clientUUID() const { return clientUuid_; }
    // The window's hotkey and tray open the list for no browser.
    void clearClientUuid()
    {
        // Both ids are emptied together, so that neither the list nor the password generator still
        // names the browser of an earlier request.
        clientUuid_.clear();
        generatorClientUuid_.clear();
    }

signals:
    void showWindow(QPoint where);
    void hideWindow();
    void reloadEmptyIndicator(bool searchActive);
    void showDetailForItemMeta(QVariant selectedItemMeta);
    void proxyModelChanged();
    void headerTextChanged(QString headerText);
    void isHttpOnlyChanged(bool isHttpOnly);
    void selectedIndexChanged(int index);
    void iFrameTextChanged(QString iFrameText);
    void listCountChanged(int listCount);
    void selectedCountChanged(int count);
    void saveWebformEnabledChanged(bool saveWebformEnabled);
    void showPasswordGenerator();
    void loadingChanged(bool loading);

public slots:
    void handleNotification(QString name, QString type, QJsonObject dataObject, QString vaultUUID);
    void handleActiveVaultChanged(QString activeVaultUUID);
    void handleFirstUnlockRequest(QString clientUUID);
    void handleShowLoginsForAutofill(SecureJson dataObject, QString clientUUID);
    void handleShowCreditCardsForAutofill(QString clientUUID);
    void handleShowIdentityItemsForAutofill(QString clientUUID);
    void handleShowPasswordGenerator(SecureJson dataObject, QString clientUUID);
    void handleShowDefaultLoginsRecents(SecureJson dataObject, QString clientUUID);
    // The overloads differ only in the type of the array, so a connect() by member pointer must
    // pick one with qOverload.
    void updateWithItems(QJsonArray items, QString headerText);
    void updateWithItems(QVariantList items, QString headerText);
    void updateWithRows(const ItemRows& rows);
    void handleSearchFieldTextChanged(QString searchText);
    void handleHelperWindowVisibleChanged(bool visible);
    void handleListReloadFinished();
    // The answer carries the id of the request it belongs to, because lists are answered later and
    // not always for the request that is still wanted.
    void handleListResultForHelper(const ItemRows& itemsList, QVariantMap itemCounts, QString requestUUID,
                                   KelvraEnum::RefreshReason refreshReason);
    // This setter and those below it are at once the WRITE side of the QML properties and slots
    // for signals, so a value can come from either side.
    void setHeaderText(QString value);
    void setIsHttpOnly(bool value);
    void setIFrameText(QString value);
    void setListCount(int value);
    void setSelectedIndex(int value);
    void setSelectedCount(int value);
    void setSaveWebformEnabled(bool value);
    void setLoading(bool value);

private:
    void takeRequest(const QString& clientUuid, const SecureJson& payload);
    // The list of recent items for that request (none), with no site's logins left.
    void resetToRecents(const QString& clientUuid);
    // Every list about to be installed gets a new id: an answer of an older one is then dropped.
    QString newRequest();
    void requestList(const QJsonObject& data, const QString& action);
    void loadSiteLogins();
    void loadSiteLoginsInBackground();
    // The list of the current mode or search asked for again; what shows stays until it comes.
    void requestCurrentList();
    void showForExtension(const QString& clientUuid, ListMode mode, const QString& category,
                          const QString& templateUuid);
    void clearList();
    void refreshSelectedCount();
    // activeVault and matchHostname share their names with callbacks in Services. Inside the class
    // the plain name means the member function, and services_.matchHostname the callback.
    QString activeVault() const;
    bool matchHostname() const;
    QPoint cursor() const;

    // Has no default value, unlike the pointers below, so the constructor must set it.
    MessagingHelper* messaging_;
    Services services_;
    ItemListModel* rows_ = nullptr;
    ItemListSortProxyModel* proxy_ = nullptr;
    QItemSelectionModel* selection_ = nullptr;
    bool searchActive_ = false;
    QString searchText_;
    // Held by value, so ItemRow.h has to be included and a declaration would not do. getItems()
    // exposes these rows to QML.
    ItemRows items_;
    ListMode listMode_ = Recents;
    QString headerText_;
    QString currentDomain_;
    QString pageUrl_;
    QString clientUuid_;
    // The browser whose password generator is open.
    QString generatorClientUuid_;
    SecureJson payload_;
    bool isHttpOnly_ = false;
    QString iFrameText_;
    int listCount_ = 0;
    // Row 0 is a real row, so -1 stands for no selected index. The count of selected rows is kept
    // apart, as several rows can be selected at once.
    int selectedIndex_ = -1;
    int selectedCount_ = 0;
    bool saveWebformEnabled_ = true;
    bool selectFirstPending_ = false;
    // With list A requested and then list B, this holds B's id; A's late answer still carries A's
    // id and no longer matches.
    QString lastRequestUuid_;
    bool loading_ = false;
};
