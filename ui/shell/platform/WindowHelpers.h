#pragma once

class QWindow;

// Brings a window to the front: out of its minimised state, raised, activation requested.
void raiseWindow(QWindow* window);
// Seconds since the session's last keyboard or mouse input, from the X server's
// screen-saver extension; 0 when that cannot be asked.
int systemIdleSeconds();
// Desktops of this platform have no taskbar thumbnail toolbar: nothing to give.
void setTaskbarThumbnail(QWindow* window);
bool isWindowActive(const QWindow* window);
bool isWindowInactive(const QWindow* window);
