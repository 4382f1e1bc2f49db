/*
 * Asks the X server's screen-saver extension how long the user has been idle, over a connection
 * opened and closed within the one call.
 */
#include "unlock/lock/SystemIdle.h"

#include <QByteArray>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <memory>

int systemIdleSeconds()
{
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty())
        return 0;
    std::unique_ptr<Display, int (*)(Display*)> connection(XOpenDisplay(display.constData()), XCloseDisplay);
    if (!connection)
        return 0;
    int eventBase = 0;
    int errorBase = 0;
    if (!XScreenSaverQueryExtension(connection.get(), &eventBase, &errorBase))
        return 0;
    std::unique_ptr<XScreenSaverInfo, int (*)(void*)> info(XScreenSaverAllocInfo(), XFree);
    if (!info || !XScreenSaverQueryInfo(connection.get(), DefaultRootWindow(connection.get()), info.get()))
        return 0;
    // The extension counts in milliseconds and the division drops the rest: 1999 gives 1.
    return static_cast<int>(info->idle / 1000);
}
