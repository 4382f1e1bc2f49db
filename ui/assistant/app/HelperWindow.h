#pragma once

#include "shell/enums/KelvraEnum.h"

#include <QJsonObject>
#include <QObject>
#include <QPoint>
#include <QString>
#include <qwindowdefs.h>

#include <functional>
#include <memory>

class AntivirusHandler;
class AddUrlHelper;
class AuthorizeHandler;
class ChangePwdHandler;
class ClipboardManager;
class ConfirmUpdateHandler;
class HelperEditModel;
class Helperdetailmodel;
class CommandProcessorUI;
class FloatingWindow;
class HelperListModel;
class HelperNotificationBridge;
class HelperUiContext;
class MessagingHelper;
class PairHandler;
class SaveUpdateHandler;
class UpdatePasswordHelper;
class Preferences;
class QQmlApplicationEngine;
class QQmlContext;
class SystemTray;
class WindowManager;

// The assistant window: its own QML engine in a floating window, the
// controllers of its pages, the global hotkey, the tray icon and where and how
// the window appears.
class HelperWindow : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isTrayActive READ isTrayActive WRITE setIsTrayActive NOTIFY isTrayActiveChanged)
    Q_PROPERTY(bool sticked READ sticked WRITE setSticked NOTIFY stickedChanged)
    Q_PROPERTY(bool openFromExtension READ openFromExtension WRITE setOpenFromExtension NOTIFY openFromExtensionChanged)
public:
    // What the controllers use of the rest of the program.
    struct Services {
        CommandProcessorUI* bridge = nullptr;
        HelperNotificationBridge* notifications = nullptr;
        std::function<QJsonObject(const QString& clientUuid)> clientInfo;
        std::function<KelvraEnum::VaultState()> primaryVaultState;
        std::function<QString()> activeVault;
        std::function<bool()> matchHostname;
        std::function<void(const QString& itemUuid, const QString& vaultUuid)> recordRecent;
        // The site that the autosave exclusion list keeps for a page address, and its addition there.
        std::function<QString(const QString& url)> siteOf;
        std::function<void(const QString& site)> excludeSite;
        // Every copy to the clipboard, from the pages and the extension alike.
        ClipboardManager* clipboard = nullptr;
    };

    HelperWindow(Preferences* preferences, QObject* parent = nullptr);
    ~HelperWindow() override;

    // Once, after the common context properties are set on rootContext().
    void initialize(Services services);

    QQmlContext* rootContext() const;
    WId winId() const;
    bool isWindowVisible() const;
    bool isTrayActive() const { return isTrayActive_; }
    bool sticked() const;
    void setSticked(bool sticked);
    bool openFromExtension() const { return openFromExtension_; }

    FloatingWindow* floatingWindow() const { return window_.get(); }
    HelperUiContext* uiContext() const { return context_; }
    MessagingHelper* messaging() const { return messaging_; }
    HelperListModel* listModel() const { return list_; }
    PairHandler* pairHandler() const { return pair_; }
    SaveUpdateHandler* saveUpdateHandler() const { return saveUpdate_; }
    Helperdetailmodel* detailModel() const { return detail_; }
    HelperEditModel* editModel() const { return edit_; }
    ChangePwdHandler* changePasswordHandler() const { return changePassword_; }
    UpdatePasswordHelper* updatePasswordHelper() const { return updatePassword_; }
    AddUrlHelper* addUrlHelper() const { return addUrl_; }
    ConfirmUpdateHandler* confirmUpdateHandler() const { return confirmUpdate_; }

    Q_INVOKABLE void hideToShowMainWindow() { hide(); }

signals:
    void showKelvra(bool visiblity);
    void hidden();
    void aboutToShow();
    void stickedChanged(bool sticked);
    void isTrayActiveChanged(bool isTrayActive);
    void sophosClientNameChanged(QString sophosClientName);
    void openFromExtensionChanged(bool openFromExtension);

public slots:
    void show(QPoint where);
    void showForBrowser(QPoint where, QJsonObject browserInfo, bool showTopRight);
    void hide();
    void registerHotkey();
    void handleHotkey(long hotkeyid);
    // A second start's message or an opened address: "showassistant" opens it as the hotkey does.
    void handleOpenRequest(const QString& message);
    void handleTrayActivated(QPoint where);
    void handleExternalAuthProgress(bool inProgress);
    void setIsTrayActive(bool isTrayActive);
    void handleAppDidChangedScreenParameters();
    void handleSophosWarning(QString processName) { setSophosClientName(processName); }
    QString sophosClientName() const { return sophosClientName_; }
    void setSophosClientName(QString name);
    void handleScreenAdded() {}
    void handleScreenRemoved() {}
    void setOpenFromExtension(bool openFromExtension);

private:
    void createPages(const Services& services);
    void wire();
    void publish();

    Preferences* preferences_;
    QQmlApplicationEngine* engine_ = nullptr;
    // Destroyed before the engine, which is a child and goes later.
    std::unique_ptr<FloatingWindow> window_;
    SystemTray* tray_ = nullptr;
    WindowManager* windowManager_ = nullptr;
    HelperUiContext* context_ = nullptr;
    MessagingHelper* messaging_ = nullptr;
    HelperListModel* list_ = nullptr;
    PairHandler* pair_ = nullptr;
    AuthorizeHandler* authorize_ = nullptr;
    AntivirusHandler* antivirus_ = nullptr;
    SaveUpdateHandler* saveUpdate_ = nullptr;
    Helperdetailmodel* detail_ = nullptr;
    HelperEditModel* edit_ = nullptr;
    ChangePwdHandler* changePassword_ = nullptr;
    UpdatePasswordHelper* updatePassword_ = nullptr;
    AddUrlHelper* addUrl_ = nullptr;
    ConfirmUpdateHandler* confirmUpdate_ = nullptr;
    bool isTrayActive_ = false;
    QString sophosClientName_;
    QString screenName_;
    qreal screenRatio_ = 1.0;
    bool openFromExtension_ = false;
    bool hotkeyConnected_ = false;
};
