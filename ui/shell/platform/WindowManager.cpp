/*
 * Joins the shortcut parser and the X11 grabs for callers that know a hotkey by its number, and
 * keeps the event filter installed for as long as the manager lives.
 */
#include "shell/platform/WindowManager.h"

#include "shell/platform/GlobalShortcutEventFilter.h"
#include "shell/platform/ParsedHotkey.h"
#include "shell/platform/X11Hotkeys.h"

#include <QCoreApplication>

WindowManager::WindowManager(QObject* parent)
    : QObject(parent), filter_(std::make_unique<GlobalShortcutEventFilter>(this))
{
    QCoreApplication::instance()->installNativeEventFilter(filter_.get());
}

WindowManager::~WindowManager()
{
    // The application may already be gone when the manager is destroyed at exit; there is then no
    // filter list to leave.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeNativeEventFilter(filter_.get());
}

bool WindowManager::registerHotkey(const QString& shortcutString, int hotkeyid)
{
    const std::optional<ParsedHotkey> hotkey = parseHotkey(shortcutString);
    if (!hotkey)
        return false;
    X11Hotkeys* hotkeys = X11Hotkeys::instance();
    return hotkeys && hotkeys->grab(hotkeyid, *hotkey);
}

bool WindowManager::unRegisterHotkey(int hotkeyid)
{
    X11Hotkeys* hotkeys = X11Hotkeys::instance();
    return hotkeys && hotkeys->ungrab(hotkeyid);
}
