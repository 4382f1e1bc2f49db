/*
 * Small window helpers and the session's idle time. The window functions accept null: raising then
 * does nothing, and a null window counts as inactive. The idle query opens and closes its own
 * display connection on each call and answers 0 at whichever step fails.
 */
#include "shell/platform/WindowHelpers.h"

#include <QWindow>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <memory>

void raiseWindow(QWindow* window)
{
    if (!window)
        return;
    // Only the minimised flag is cleared, so a window that was also maximised comes back
    // maximised.
    window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    window->raise();
    window->requestActivate();
}

int systemIdleSeconds()
{
    const std::unique_ptr<Display, decltype(&XCloseDisplay)> display(XOpenDisplay(nullptr), &XCloseDisplay);
    if (!display)
        return 0;
    int eventBase = 0;
    int errorBase = 0;
    if (!XScreenSaverQueryExtension(display.get(), &eventBase, &errorBase))
        return 0;
    const std::unique_ptr<XScreenSaverInfo, decltype(&XFree)> info(XScreenSaverAllocInfo(), &XFree);
    if (!info || !XScreenSaverQueryInfo(display.get(), DefaultRootWindow(display.get()), info.get()))
        return 0;
    // The server counts in milliseconds since the last input; no tick wraps here.
    return static_cast<int>(info->idle / 1000);
}

void setTaskbarThumbnail(QWindow*) {}

bool isWindowActive(const QWindow* window) { return window && window->isActive(); }

bool isWindowInactive(const QWindow* window) { return !isWindowActive(window); }
