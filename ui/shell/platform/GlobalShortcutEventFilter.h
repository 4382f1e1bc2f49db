#pragma once

#include <QAbstractNativeEventFilter>

class WindowManager;

// Turns the key presses of the process's hotkey grabs into its manager's
// hotkeyPressed; those presses are consumed, every other event passes.
class GlobalShortcutEventFilter : public QAbstractNativeEventFilter {
public:
    explicit GlobalShortcutEventFilter(WindowManager* manager) : manager_(manager) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override;

private:
    WindowManager* manager_;
};
