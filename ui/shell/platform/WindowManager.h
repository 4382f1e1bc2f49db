#pragma once

#include <QObject>
#include <QString>

#include <memory>

class GlobalShortcutEventFilter;

// System-wide keyboard shortcuts, reported as hotkeyPressed. The hotkeys belong
// to the process: a press reaches the manager created last. Under X11 only;
// elsewhere every registration is refused.
class WindowManager : public QObject {
    Q_OBJECT
public:
    explicit WindowManager(QObject* parent = nullptr);
    ~WindowManager() override;

    // `shortcutString` in portable text form with at least one modifier ("Ctrl+Alt+K").
    Q_INVOKABLE bool registerHotkey(const QString& shortcutString, int hotkeyid);
    Q_INVOKABLE bool unRegisterHotkey(int hotkeyid);

signals:
    void hotkeyPressed(int hotkeyid);
    void appDidChangedScreenParameters();
    void windowDidChangedScreen();

private:
    std::unique_ptr<GlobalShortcutEventFilter> filter_;
};
