#include "shell/platform/WindowManager.h"

#include "shell/platform/GlobalShortcutEventFilter.h"
#include "shell/platform/HotkeySpec.h"
#include "shell/platform/X11Hotkeys.h"

#include <QCoreApplication>

WindowManager::WindowManager(QObject* parent)
    : QObject(parent), filter_(std::make_unique<GlobalShortcutEventFilter>(this))
{
    QCoreApplication::instance()->installNativeEventFilter(filter_.get());
}

WindowManager::~WindowManager()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeNativeEventFilter(filter_.get());
}

bool WindowManager::registerHotkey(const QString& shortcutString, int hotkeyid)
{
    const std::optional<HotkeySpec> spec = parseHotkey(shortcutString);
    if (!spec)
        return false;
    X11Hotkeys* hotkeys = X11Hotkeys::instance();
    return hotkeys && hotkeys->grab(hotkeyid, *spec);
}

bool WindowManager::unRegisterHotkey(int hotkeyid)
{
    X11Hotkeys* hotkeys = X11Hotkeys::instance();
    return hotkeys && hotkeys->ungrab(hotkeyid);
}
