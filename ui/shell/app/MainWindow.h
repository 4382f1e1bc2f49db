#pragma once

#include "shell/enums/KelvraEnum.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class Preferences;
class QQmlApplicationEngine;
class QQmlContext;
class QQuickWindow;
class TouchBar;
class WindowManager;

// The controller of the main window: its QML engine with the root screen and
// the window operations offered to the screens.
class MainWindow : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool visible READ isVisible WRITE setVisible NOTIFY visibleChanged)
    Q_PROPERTY(bool doNotDrag READ doNotDrag WRITE setDoNotDrag NOTIFY doNotDragChanged)
    Q_PROPERTY(bool maximized READ maximized WRITE setMaximized NOTIFY maximizedChanged)
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
public:
    // Where the subsystems above the shell create the main window's models: run
    // once the engine exists, before the root screen loads, in the order added.
    using ModelInstaller = std::function<void(MainWindow& window)>;
    static void addModelInstaller(ModelInstaller installer);

    explicit MainWindow(Preferences* preferences = nullptr, QObject* parent = nullptr);
    ~MainWindow() override;

    QQmlContext* rootContext() const;
    void loadQml();
    QQuickWindow* window() const;
    QQmlApplicationEngine* engine() const;

    bool isVisible() const;
    bool doNotDrag() const { return doNotDrag_; }
    bool maximized() const { return maximized_; }
    bool active() const { return active_; }

    Q_INVOKABLE void closeAction();
    Q_INVOKABLE void minimizeAction();
    Q_INVOKABLE void zoomAction();
    Q_INVOKABLE void mainStackDepthChanged(int depth);
    Q_INVOKABLE void mergeTitlebarForSettingsWindow();

    QObject* settingsWindow() const { return settingsWindow_; }
    TouchBar* touchBar() const { return touchBar_; }
    WindowManager* windowManager() const { return windowManager_; }

    // The index of the screen named by the stored name among the given ones, 0 when none is.
    static int launchScreenIndex(const QStringList& screenNames, const QString& storedName);

public slots:
    void setVisible(bool visible);
    void setVisible() { setVisible(true); }
    void handlePrimaryVaultStateChanged(KelvraEnum::VaultState state);
    void handleActiveChanged();
    void handleWindowActive();
    void handleMainWindowVisibleChanged(bool visible);
    void handleWindowClosing();
    void setMaximized(bool maximized);
    void handleApplicationHidden() { setVisible(false); }
    void handleTouchIDClickedFromTouchbar();
    void handleMacSystemThemeChanged(bool isDark);
    void setDoNotDrag(bool doNotDrag);

signals:
    void visibleChanged(bool visible);
    void maximizedChanged(bool maximized);
    void activeChanged(bool active);
    void openSettingsWindow();
    void hideAllPopupsBeforeClosing();
    void titleBarMerged();
    void doNotDragChanged(bool doNotDrag);
    void appDidChangedScreenParameters();
    // The first frame of the root screen reached the screen.
    void firstFrameShown();

private:
    void createModels();
    void setLaunchScreen();
    void connectWindow(QQuickWindow* root);
    void shutDown();

    Preferences* preferences_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    QPointer<QObject> settingsWindow_;
    TouchBar* touchBar_ = nullptr;
    bool maximized_ = false;
    bool active_ = false;
    bool doNotDrag_ = false;
    WindowManager* windowManager_ = nullptr;
};
