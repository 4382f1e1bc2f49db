/*
 * Owns the assistant's floating window, its QML engine and the models and page handlers behind it,
 * and decides when and where the window appears. The constructor sets up tray, screens and
 * preferences; initialize() then builds the models, connects them, publishes them to QML and loads
 * the page, in that order. Requests to open come from the hotkey, the tray, a message or a
 * browser, and end in show() or showForBrowser(). The pages ask to close through their hideWindow
 * signals, which meet in hide().
 */
#include "assistant/app/HelperWindow.h"

#include "assistant/app/HelperPlacement.h"
#include "assistant/bridge/HelperNotificationBridge.h"
#include "assistant/dispatch/MessagingHelper.h"
#include "assistant/item/HelperEditModel.h"
#include "assistant/item/Helperdetailmodel.h"
#include "assistant/list/HelperListModel.h"
#include "assistant/pages/AddUrlHelper.h"
#include "assistant/pages/AntivirusHandler.h"
#include "assistant/pages/AuthorizeHandler.h"
#include "assistant/pages/ChangePwdHandler.h"
#include "assistant/pages/ConfirmUpdateHandler.h"
#include "assistant/pages/PairHandler.h"
#include "assistant/pages/SaveUpdateHandler.h"
#include "assistant/pages/UpdatePasswordHelper.h"
#include "assistant/state/HelperUiContext.h"
#include "shell/platform/FloatingWindow.h"
#include "shell/platform/SystemTray.h"
#include "shell/platform/WindowManager.h"
#include "shell/prefs/Preferences.h"
#include "shell/util/UIUtils.h"
#include "unlock/lock/ClipboardManager.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeySequence>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QScreen>

namespace {

// Loaded by initialize() and again after a change of the primary screen.
const QUrl kHelperQml(QStringLiteral("qrc:/qml/helper/Helper.qml"));

// The window's rectangle with its last column and row inclusive, as the placement takes it.
QPoint fitted(const QPoint& where)
{
    // The subtraction of 1 makes the far edges inclusive: a window at 100,100 covers columns 100
    // to 459 and rows 100 to 499.
    return FloatingWindow::fitOnScreen(where.x(), where.y(), where.x() + HelperPlacement::kWidth - 1,
                                       where.y() + HelperPlacement::kHeight - 1);
}

// A point can lie on no screen, for instance in a gap between monitors; the primary screen then
// stands in. The result is null only if there is no primary screen either.
QScreen* screenAt(const QPoint& point)
{
    QScreen* screen = QGuiApplication::screenAt(point);
    return screen ? screen : QGuiApplication::primaryScreen();
}

// The manager clears the clipboard after the user's delay and marks the copy for clipboard histories.
std::function<void(const QString&)> copyThrough(QPointer<ClipboardManager> clipboard)
{
    // The guarded pointer is captured by value, so a copy requested after the manager is gone does
    // nothing.
    return [clipboard](const QString& text) {
        if (clipboard)
            clipboard->copyTextToClipboard(text, false);
    };
}

} // namespace

// Leaves window_, context_ and the models unset; they need the services that initialize() brings.
HelperWindow::HelperWindow(Preferences* preferences, QObject* parent) : QObject(parent), preferences_(preferences)
{
    engine_ = new QQmlApplicationEngine(this);
    engine_->addImportPath("qrc:/");
    engine_->setOutputWarningsToStandardError(false);
    // Remembered so that handleAppDidChangedScreenParameters can tell a real change of the primary
    // screen from other screen events.
    if (QScreen* first = QGuiApplication::primaryScreen()) {
        screenName_ = first->name();
        screenRatio_ = first->devicePixelRatio();
    }
    windowManager_ = new WindowManager(this);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, &HelperWindow::handleScreenAdded);
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &HelperWindow::handleScreenRemoved);
    connect(windowManager_, &WindowManager::appDidChangedScreenParameters, this,
            &HelperWindow::handleAppDidChangedScreenParameters);

    tray_ = new SystemTray(preferences_, this);
    const bool inTray = preferences_->showInSystemTray();
    tray_->setVisible(inTray);
    // With a tray icon the program has to go on after its last window closes; without one, closing
    // the last window ends it. The connection below keeps this in step with the preference.
    QGuiApplication::setQuitOnLastWindowClosed(!inTray);
    connect(preferences_, &Preferences::showInSystemTrayChanged, tray_, &SystemTray::setVisible);
    connect(preferences_, &Preferences::showInSystemTrayChanged, this,
            [](bool value) { QGuiApplication::setQuitOnLastWindowClosed(!value); });
    // A new key takes effect at once, as registerHotkey drops the old registration before it makes
    // the new one.
    connect(preferences_, &Preferences::globalShortcutHelperKeyChanged, this, &HelperWindow::registerHotkey);
    connect(tray_, &SystemTray::activated, this, &HelperWindow::handleTrayActivated);
    connect(tray_, &SystemTray::showKelvra, this, &HelperWindow::showKelvra);
    connect(tray_, &SystemTray::quit, qGuiApp, [] { QCoreApplication::exit(0); });
}

// The window manager is a child object and is deleted after this body has run, so it can still be
// used here.
HelperWindow::~HelperWindow() { windowManager_->unRegisterHotkey(1); }

// To be called once after the constructor. The handlers receive messaging_ in their constructors,
// so it is created before them, and messaging_ in turn needs context_.
void HelperWindow::initialize(Services services)
{
    // Held by a unique_ptr, so it is destroyed with the members, before the QObject base deletes
    // the engine it was built on.
    window_ =
        std::make_unique<FloatingWindow>(engine_, HelperPlacement::kWidth, HelperPlacement::kHeight, preferences_);
    context_ = new HelperUiContext(this);

    MessagingHelper::Services messagingServices;
    messagingServices.clientInfo = services.clientInfo;
    HelperNotificationBridge* notifications = services.notifications;
    // Without a bridge the result is false, just as when the bridge itself reports false.
    messagingServices.send = [notifications](const QString& name, const SecureJson& data, const QString& client) {
        return notifications && notifications->notifyHelper(name, data, client);
    };
    messagingServices.primaryVaultState = services.primaryVaultState;
    messagingServices.recordRecent = services.recordRecent;
    messagingServices.openExternal = [](const QString& url) { return openExternalUrl(url); };
    messagingServices.copyText = copyThrough(services.clipboard);
    messagingServices.cursorPosition = [] { return QCursor::pos(); };
    messaging_ = new MessagingHelper(context_, std::move(messagingServices), this);
    // Requests come in through this signal and answers go out through the send callback above.
    if (notifications)
        connect(notifications, &HelperNotificationBridge::helperNotification, messaging_,
                &MessagingHelper::handleHelperNotification);

    HelperListModel::Services listServices;
    listServices.bridge = services.bridge;
    listServices.preferences = preferences_;
    listServices.activeVault = services.activeVault;
    listServices.matchHostname = services.matchHostname;
    list_ = new HelperListModel(messaging_, std::move(listServices), this);
    pair_ = new PairHandler(messaging_, this);
    authorize_ = new AuthorizeHandler(messaging_, this);
    antivirus_ = new AntivirusHandler(messaging_, this);
    // The last handlers have to exist before wire() and publish(), which use their pointers.
    createPages(services);
    wire();
    publish();
    // Comes after publish(), because the page looks up the context names while it loads.
    window_->setSource(kHelperQml);
    // Last, since a hotkey may open the window at once and needs the list, the context and the
    // page.
    registerHotkey();
}

// Creates the handlers for single pages. Each gets just the services it uses, copied from the
// caller's set, so services need not outlive the call.
void HelperWindow::createPages(const Services& services)
{
    // Asked for at the time of use, so a page is placed by where the pointer is then.
    const auto cursor = [] { return QCursor::pos(); };
    SaveUpdateHandler::Services saveServices;
    saveServices.bridge = services.bridge;
    saveServices.siteOf = services.siteOf;
    saveServices.excludeSite = services.excludeSite;
    saveServices.cursorPosition = cursor;
    saveUpdate_ = new SaveUpdateHandler(messaging_, std::move(saveServices), this);

    Helperdetailmodel::Services detailServices;
    detailServices.bridge = services.bridge;
    detailServices.copyText = copyThrough(services.clipboard);
    detail_ = new Helperdetailmodel(std::move(detailServices), this);

    HelperEditModel::Services editServices;
    editServices.bridge = services.bridge;
    editServices.activeVault = services.activeVault;
    edit_ = new HelperEditModel(std::move(editServices), this);

    ChangePwdHandler::Services changeServices;
    changeServices.bridge = services.bridge;
    changeServices.preferences = preferences_;
    changeServices.matchHostname = services.matchHostname;
    changeServices.cursorPosition = cursor;
    changePassword_ = new ChangePwdHandler(messaging_, std::move(changeServices), this);

    updatePassword_ = new UpdatePasswordHelper(messaging_, cursor, this);
    AddUrlHelper::Services addUrlServices;
    addUrlServices.matchHostname = services.matchHostname;
    addUrlServices.cursorPosition = cursor;
    addUrl_ = new AddUrlHelper(messaging_, std::move(addUrlServices), this);
    confirmUpdate_ = new ConfirmUpdateHandler(messaging_, this);
}

// Connects the pages to the window and to each other. A new page needs its hideWindow signal
// connected here, or it cannot close the window.
void HelperWindow::wire()
{
    connect(saveUpdate_, &SaveUpdateHandler::hideWindow, this, &HelperWindow::hide);
    connect(detail_, &Helperdetailmodel::hideWindow, this, &HelperWindow::hide);
    connect(changePassword_, &ChangePwdHandler::hideWindow, this, &HelperWindow::hide);
    connect(updatePassword_, &UpdatePasswordHelper::hideWindow, this, &HelperWindow::hide);
    connect(addUrl_, &AddUrlHelper::hideWindow, this, &HelperWindow::hide);
    connect(confirmUpdate_, &ConfirmUpdateHandler::hideWindow, this, &HelperWindow::hide);
    // The detail page does not know the edit page or the browser launch; it asks for both by
    // signal.
    connect(detail_, &Helperdetailmodel::showEditPage, edit_, &HelperEditModel::showEditPageWithUUID);
    connect(detail_, &Helperdetailmodel::openUrlRequested, messaging_, &MessagingHelper::launchUrl);
    // Slots run in the order of connection, so a change of visibility reaches the detail model
    // first, then the list, the context and messaging.
    connect(window_.get(), &FloatingWindow::visibleChanged, detail_,
            &Helperdetailmodel::handleHelperWindowVisibleChanged);
    connect(messaging_, &MessagingHelper::hideHelperWindow, this, &HelperWindow::hide);
    connect(messaging_, &MessagingHelper::showHelperWindow, this, &HelperWindow::showForBrowser);
    connect(list_, &HelperListModel::hideWindow, this, &HelperWindow::hide);
    connect(pair_, &PairHandler::hideWindow, this, &HelperWindow::hide);
    connect(authorize_, &AuthorizeHandler::hideWindow, this, &HelperWindow::hide);
    connect(antivirus_, &AntivirusHandler::hideWindow, this, &HelperWindow::hide);
    connect(window_.get(), &FloatingWindow::visibleChanged, list_, &HelperListModel::handleHelperWindowVisibleChanged);
    connect(window_.get(), &FloatingWindow::visibleChanged, context_, &HelperUiContext::windowVisibleChanged);
    connect(window_.get(), &FloatingWindow::visibleChanged, messaging_,
            &MessagingHelper::handleHelperWindowVisibleChanged);
    // The preference drives the window through setSticked(), which also tells the page.
    connect(preferences_, &Preferences::isHelperStickyChanged, this, &HelperWindow::setSticked);
}

// The names are the interface to the QML files and have to match them exactly. The objects stay
// owned by this class; the context merely refers to them.
void HelperWindow::publish()
{
    QQmlContext* context = engine_->rootContext();
    context->setContextProperty("cHelperWindow", this);
    context->setContextProperty("cRootWindow", window_.get());
    context->setContextProperty("cRootWindowWidth", HelperPlacement::kWidth);
    context->setContextProperty("cRootWindowHeight", HelperPlacement::kHeight);
    context->setContextProperty("cHelperUiContext", context_);
    context->setContextProperty("cHelperListModel", list_);
    context->setContextProperty("cPairingHandler", pair_);
    context->setContextProperty("cAuthorizeHelper", authorize_);
    context->setContextProperty("cAntivirusHelper", antivirus_);
    context->setContextProperty("cMessagingHelper", messaging_);
    context->setContextProperty("cSaveUpdateHandler", saveUpdate_);
    context->setContextProperty("cHelperDetailModel", detail_);
    context->setContextProperty("cHelperEditModel", edit_);
    context->setContextProperty("cChangePwdHandler", changePassword_);
    context->setContextProperty("cUpdatePasswordHelper", updatePassword_);
    context->setContextProperty("cAddUrlHelper", addUrl_);
    context->setContextProperty("cConfirmUpdateHelper", confirmUpdate_);
}

QQmlContext* HelperWindow::rootContext() const { return engine_->rootContext(); }

// Gives 0 before initialize() has made the window.
WId HelperWindow::winId() const { return window_ ? window_->winId() : 0; }

bool HelperWindow::isWindowVisible() const { return window_ && window_->isVisible(); }

bool HelperWindow::sticked() const { return window_ && window_->isSticky(); }

// Changes the window and not the preference, so hide() may undo it. Equal values are ignored,
// which keeps the preference signal and the page from answering each other endlessly.
void HelperWindow::setSticked(bool sticked)
{
    if (!window_ || window_->isSticky() == sticked)
        return;
    window_->setSticky(sticked);
    emit stickedChanged(sticked);
}

// Opens the window for the user rather than for a browser, moved as needed to fit the screen.
void HelperWindow::show(QPoint where)
{
    setOpenFromExtension(false);
    const bool wasVisible = window_->isVisible();
    window_->show(fitted(where));
    // Sent just when the window was hidden before, so moving an open window does not start a
    // standby sign-in again. The state has to be read before the show call for this.
    if (!wasVisible)
        emit aboutToShow();
}

// Opens the window on behalf of a browser, whose details are handed to the floating window. The
// two flags are set first, so the page knows the origin when the window appears.
void HelperWindow::showForBrowser(QPoint where, QJsonObject browserInfo, bool showTopRight)
{
    setOpenFromExtension(true);
    setIsTrayActive(false);
    // In the top-right case where only selects the screen, and the available area leaves out task
    // bars. Otherwise where is the wanted corner itself.
    const QPoint position =
        showTopRight ? HelperPlacement::topRightOf(screenAt(where)->availableGeometry()) : fitted(where);
    const bool wasVisible = window_->isVisible();
    window_->showForBrowser(position, browserInfo.toVariantMap());
    // A window in the top-right corner does not announce itself, so it does not set off the
    // standby sign-in.
    if (!wasVisible && !showTopRight)
        emit aboutToShow();
}

// The common way to close, whichever page asks. hidden is emitted even if the window was not
// visible.
void HelperWindow::hide()
{
    // Stickiness without the preference behind it was temporary, for example from an external
    // sign-in, and ends with this showing of the window.
    if (!preferences_->isHelperSticky() && window_->isSticky()) {
        window_->setSticky(false);
        emit stickedChanged(false);
    }
    window_->setVisible(false);
    emit hidden();
    if (preferences_->isHelperActive())
        preferences_->setIsHelperActive(false);
}

// Replaces the current registration by the one from the preferences, and can be called any number
// of times.
void HelperWindow::registerHotkey()
{
    // Before initialize() there is no page to open.
    if (!context_)
        return;
    // Both receivers have to be disconnected first; otherwise each change of the key would add
    // another pair of connections and one press would act several times.
    disconnect(windowManager_, &WindowManager::hotkeyPressed, this, nullptr);
    if (messaging_)
        disconnect(windowManager_, &WindowManager::hotkeyPressed, messaging_, nullptr);
    windowManager_->unRegisterHotkey(1);
    const int key = preferences_->globalShortcutHelperKey();
    // A key of 0 means no shortcut; the old one has been removed by now and stays off.
    if (key == 0)
        return;
    // The preference holds the key alone and the modifiers are added here: K becomes Ctrl+Alt+K.
    // The portable form does not depend on the user's language.
    const QString text = QKeySequence(key | Qt::CTRL | Qt::ALT).toString(QKeySequence::PortableText);
    // Registration can fail; nothing is connected then and the assistant stays reachable by its
    // other ways.
    if (!windowManager_->registerHotkey(text, 1))
        return;
    // Connected before messaging_, so the window has been prepared and shown when messaging_
    // handles the same press.
    connect(windowManager_, &WindowManager::hotkeyPressed, this, [this](int id) { handleHotkey(id); });
    if (messaging_)
        connect(windowManager_, &WindowManager::hotkeyPressed, messaging_,
                [this](int id) { messaging_->handleHotkey(id); });
}

// Id 1 opens the assistant and is also passed by handleOpenRequest; id 2 asks for the main window
// instead. Other ids are ignored.
void HelperWindow::handleHotkey(long hotkeyid)
{
    if (hotkeyid == 2) {
        emit showKelvra(true);
        return;
    }
    if (hotkeyid != 1)
        return;
    // The client of an earlier browser request is forgotten first, so that the list does not go on
    // working for it.
    list_->clearClientUuid();
    // Opened for no browser: the list starts from the recent items, whatever a browser had it show.
    list_->showRecents();
    context_->setState(KelvraEnum::HelperState_Ready);
    // Centred on the screen that holds the pointer, using its full geometry with the task bar
    // included.
    show(HelperPlacement::centredOn(screenAt(QCursor::pos())->geometry()));
}

// Treats a message that begins with showassistant like a press of the hotkey; text after that word
// is not looked at.
void HelperWindow::handleOpenRequest(const QString& message)
{
    if (message.startsWith(QLatin1String("showassistant")))
        handleHotkey(1);
}

// Prepares the list as the hotkey does, but opens at the place the tray reports and marks the tray
// as the origin. The flag is set before show() so that the page can read it on opening.
void HelperWindow::handleTrayActivated(QPoint where)
{
    context_->setState(KelvraEnum::HelperState_Ready);
    list_->clearClientUuid();
    list_->showRecents();
    setIsTrayActive(true);
    show(where);
}

// While an external sign-in runs, a visible window is made sticky and gives up its top-level
// setting. When it ends, or if the window is hidden, both go back to normal.
void HelperWindow::handleExternalAuthProgress(bool inProgress)
{
    if (window_->isVisible() && inProgress) {
        window_->setSticky(true);
        window_->setTopLevel(false);
        return;
    }
    // Restored from the preference and not from an earlier state, so a temporary stickiness set
    // before the sign-in is lost.
    window_->setSticky(preferences_->isHelperSticky());
    window_->setTopLevel(true);
    if (window_->isVisible())
        window_->bringToFront();
}

void HelperWindow::setIsTrayActive(bool isTrayActive)
{
    if (isTrayActive == isTrayActive_)
        return;
    isTrayActive_ = isTrayActive;
    emit isTrayActiveChanged(isTrayActive);
}

// Reloads the page when the primary screen is a different one or has another scale, and ignores
// other changes such as a new resolution at the same scale.
void HelperWindow::handleAppDidChangedScreenParameters()
{
    QScreen* first = QGuiApplication::primaryScreen();
    if (!first)
        return;
    // The ratio is a floating-point number, hence the comparison with a tolerance.
    if (first->name() == screenName_ && qFuzzyCompare(first->devicePixelRatio(), screenRatio_))
        return;
    screenName_ = first->name();
    screenRatio_ = first->devicePixelRatio();
    // The new values are stored above, so a repeated signal for the same change does not reload
    // again. hide() follows, so the fresh page waits for the next request to open.
    window_->setSource(kHelperQml);
    hide();
}

void HelperWindow::setSophosClientName(QString name)
{
    if (name == sophosClientName_)
        return;
    sophosClientName_ = name;
    emit sophosClientNameChanged(name);
}

// Set by both opening methods, false in show() and true in showForBrowser(), so it describes the
// latest opening and keeps its value while the window is hidden.
void HelperWindow::setOpenFromExtension(bool openFromExtension)
{
    if (openFromExtension == openFromExtension_)
        return;
    openFromExtension_ = openFromExtension;
    emit openFromExtensionChanged(openFromExtension);
}
