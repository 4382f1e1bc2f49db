#pragma once

#include "assistant/bridge/SecureJson.h"
#include "shell/enums/KelvraEnum.h"

#include <QJsonObject>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <map>

class HelperUiContext;

// Turns the browser channel's notifications into the assistant's page state,
// the signals that feed its pages and the window's appearance; carries the
// pages' answers back. Each answer names the connection whose request the page
// shows, so that no answer reaches another browser.
class MessagingHelper : public QObject {
    Q_OBJECT
public:
    // What the dispatcher uses of the rest of the program.
    struct Services {
        std::function<QJsonObject(const QString& clientUuid)> clientInfo;
        // False when the answer could not be sent.
        std::function<bool(const QString& name, const SecureJson& data, const QString& clientUuid)> send;
        std::function<KelvraEnum::VaultState()> primaryVaultState;
        std::function<void(const QString& itemUuid, const QString& vaultUuid)> recordRecent;
        // False when the page did not open (no web browser).
        std::function<bool(const QString& url)> openExternal;
        std::function<void(const QString& text)> copyText;
        std::function<QPoint()> cursorPosition;
    };

    MessagingHelper(HelperUiContext* context, Services services, QObject* parent = nullptr);

    // The connection whose request is open: only it hears an answer, and only
    // it may update or hide what the window shows for it. A hide of the window,
    // a newer request from another connection or an answer that ends the
    // request close it.
    QString pendingClientUuid() const { return pending_; }
    bool firstUnlockPending() const { return firstUnlock_; }

    // Answers to the extension. `clientUuid` is the connection whose request is
    // answered; an answer to a request that is no longer open is dropped.
    void sendAutofillLogin(const QVariantMap& itemMeta, const SecureJson& payload, bool searchActive,
                           const QString& clientUuid);
    void sendAutofillCreditCard(const QVariantMap& itemMeta, const QString& clientUuid);
    void sendAutofillIdentity(const QVariantMap& itemMeta, const QString& clientUuid);
    void sendAutofillOnly(const SecureJson& selectedItem, const SecureJson& payload, bool searchActive, bool newTab,
                          const QString& clientUuid);
    void sendAutofillWithAddUrl(const SecureJson& selectedItem, const SecureJson& payload, const QString& clientUuid);
    void sendGeneratedPassword(const QVariantMap& result, const QString& clientUuid);
    // An empty PIN goes out as JSON null: the pairing is cancelled.
    void sendPin(const QString& pin, const QString& clientUuid);
    void sendBrowserVerificationResponse(bool allowed, const QString& clientUuid, SecureJson info);
    void sendManualFormCaptured(const QString& clientUuid);
    void sendSaveUpdateItemSelected(const SecureJson& request, const QString& clientUuid);
    void sendConfirmUpdatePasswordYes(const SecureJson& payload, const QString& clientUuid);
    void sendUpdateItemSelected(const SecureJson& payload, const QVariantMap& itemMeta, const QString& clientUuid);

signals:
    void showHelperWindow(QPoint position, QJsonObject clientInfo, bool topright);
    void hideHelperWindow();
    void openUrl(QString url);
    void firstUnlockRequest(QString clientUUID);
    void gotPairingRequest(QString clientName, QString clientUUID, QString clientPath);
    void gotAuthRequest(SecureJson info, QString clientUUID, QString clientName);
    void showLoginsForAutofill(SecureJson dataObject, QString clientUUID);
    void showDefaultLogins(SecureJson dataObject, QString clientUUID);
    void showCreditCardsForAutofill(QString clientUUID);
    void showIdentityItemsForAutofill(QString clientUUID);
    void askForLoginSave(SecureJson dataObject, QString clientUUID);
    void askForLoginSaveUpdate(SecureJson dataObject, QString clientUUID);
    void showChangePasswordPage(SecureJson dataObject, QString clientUUID);
    void showAddUrlToExistingItem(SecureJson dataObject, QString clientUUID);
    void showUpdatePassword(SecureJson dataObject, QString clientUUID);
    void showConfirmUpdatePassword(SecureJson dataObject, QString clientUUID);
    void antivirusDetected(SecureJson info, QString clientUUID, QString clientName);
    void showPasswordGeneratorForAutoFill(SecureJson dataObject, QString clientUUID);
    // The channel could not store a save or update that the assistant asked for.
    void saveUpdateFailed(QString itemUuid, QString vaultUuid);
    // No web browser opened the address of the channel's open_url.
    void urlUnopened(QString url);

public slots:
    void handleHelperNotification(QString name, SecureJson dataObject, QString clientUUID);
    void handlePrimaryVaultStateChanged(KelvraEnum::VaultState state);
    // Fills the page of the request `clientUUID` while it is open; else the channel opens the item's site.
    void launchUrl(QVariantMap itemMeta, QString clientUUID);
    void handleOpenItemUrlForAutofill(QVariantMap itemMeta);
    void handleHelperWindowVisibleChanged(bool visible);
    void handleHotkey(long hotkeyid);

private:
    enum class Window { Unchanged, Shown, ShownTopRight, Hidden };
    struct Request {
        const SecureJson& data;
        const QString& clientUuid;
        const QJsonObject& clientInfo;
    };
    // A request's own work; it may decide the window itself, else the row does.
    using Work = std::function<Window(MessagingHelper&, const Request&)>;
    // Whose notification a row acts on.
    enum class From {
        Anyone,
        // Requests that show a page take over the answers of the hidden window.
        TakesPage,
        // Only the connection whose request is open may change what it shows.
        OpenRequest,
        // The same, or anyone while no request is open.
        OpenRequestOrNone,
    };
    struct Row {
        int state; // a KelvraEnum::HelperState, or -1 for none
        Work work;
        Window window;
        From from;
    };
    static const std::map<QString, Row>& table();

    Window firstUnlock(const Request& request);
    bool accepts(From from, const QString& clientUuid) const;
    bool primaryVaultReady() const;

    // Sends to the open request's connection only; `clears` ends that request.
    // False when nothing went out.
    bool answer(const QString& name, const SecureJson& data, const QString& clientUuid, bool clears);
    void recordRecent(const SecureJson& selectedItem);

    HelperUiContext* context_;
    Services services_;
    QString pending_;
    bool firstUnlock_ = false;
};
