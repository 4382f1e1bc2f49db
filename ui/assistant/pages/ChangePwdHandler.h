/*
 * Declares a list model that is also the controller of the change-password page. It keeps the
 * browser's request, the logins found for it and the user's pick, and sends the pick back with a
 * password. QML works on the proxy and not on this model, so the int arguments of its methods are
 * rows of the sorted view.
 */
#pragma once

#include "assistant/bridge/SecureJson.h"

#include <QAbstractListModel>
#include <QJsonObject>
#include <QPoint>
#include <QSortFilterProxyModel>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

class Clock;
class CommandProcessorUI;
class ItemListSortProxyModel;
class MessagingHelper;
class Preferences;
class QItemSelectionModel;

// The change-password page: the logins of the browser page's site in a chosen
// vault; the login the user picks goes back to the browser with a generated
// password, which the browser fills into the site's form.
class ChangePwdHandler : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(QString headerText READ headerText WRITE setHeaderText NOTIFY headerTextChanged)
    Q_PROPERTY(QSortFilterProxyModel* proxyModel READ proxyModel NOTIFY proxyModelChanged)
    Q_PROPERTY(
        QString selectedVaultUUID READ selectedVaultUUID WRITE setSelectedVaultUUID NOTIFY selectedVaultUUIDChanged)
    // The site of the page that asked; the generator records its passwords under it.
    Q_PROPERTY(QString domain READ domain NOTIFY domainChanged)
public:
    struct Services {
        // The three pointers may stay null: with no bridge the list is empty, with no preferences
        // the sort type is not set from them, and with no clock nowSeconds() uses the system time.
        CommandProcessorUI* bridge = nullptr;
        Preferences* preferences = nullptr;
        Clock* clock = nullptr;
        std::function<bool()> matchHostname;
        // When unset, the window opens at the position QCursor reports.
        std::function<QPoint()> cursorPosition;
    };

    ChangePwdHandler(MessagingHelper* messaging, Services services, QObject* parent = nullptr);
    ~ChangePwdHandler() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString headerText() const { return headerText_; }
    QSortFilterProxyModel* proxyModel() const;
    QString selectedVaultUUID() const { return selectedVaultUUID_; }
    QString domain() const { return domain_; }

    Q_INVOKABLE QVariantMap emptyIndicatorInfo() const;
    Q_INVOKABLE void deselectAll();
    Q_INVOKABLE void selectAll();
    // Both ends are included, so 2 to 4 adds three rows to the selection.
    Q_INVOKABLE void selectTill(int from, int to);
    Q_INVOKABLE void selectIndex(int index);
    Q_INVOKABLE void toggleSelection(int index);
    Q_INVOKABLE bool isSelected(int index) const;
    Q_INVOKABLE QVariantMap getItem(const QString& uuid) const;
    Q_INVOKABLE QVariantMap getItem(int row) const;
    // False when no login is chosen or the password is empty: nothing is sent.
    Q_INVOKABLE bool handleFillPassword(const QString& pwd);
    // Sets the login that handleFillPassword() sends. This pick is separate from the selection
    // that selectIndex() and toggleSelection() change.
    Q_INVOKABLE void handleItemSelctedAtIndex(int index);
    Q_INVOKABLE QString clientUUID() const { return clientUuid_; }

signals:
    void reloadEmptyIndicator(bool searchActive);
    void proxyModelChanged();
    void headerTextChanged(QString headerText);
    void showWindow(QPoint where);
    void hideWindow();
    void selectedVaultUUIDChanged(QString selectedVaultUUID);
    void domainChanged();

public slots:
    void handleNotification(QString name, QString type, QJsonObject dataObject, QString vaultUUID);
    void handleShowChangePasswordPage(SecureJson payload, QString clientUUID);
    void setHeaderText(QString headerText);
    void setSelectedVaultUUID(QString selectedVaultUUID);

private:
    QString pageUrl() const;
    void loadRows();
    void setRows(const QVariantList& rows);
    void clearRows();
    qint64 nowSeconds() const;

    MessagingHelper* messaging_;
    Services services_;
    QString clientUuid_;
    // This pointer and proxy_ have no default; the constructor creates both with this object as
    // parent, so Qt deletes them with it.
    QItemSelectionModel* selection_;
    ItemListSortProxyModel* proxy_;
    QString headerText_;
    // The rows shown, a subset of allRows_ when one vault is chosen. Change it only within a model
    // reset, or the proxy's mapping no longer fits.
    QVariantList rows_;
    QVariantList allRows_;
    // An index into rows_ and not into the sorted view; -1 means that no login is picked.
    int chosenRow_ = -1;
    QString selectedVaultUUID_ = QStringLiteral("primary");
    QString domain_;
    SecureJson payload_;
};
