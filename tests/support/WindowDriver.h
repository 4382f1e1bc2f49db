#pragma once

#include <QString>
#include <QStringList>

class QQuickItem;
class QQuickWindow;

// Drives a real window under X from outside, the way a person would: the
// pointer and keys go through xdotool, controls are found by object name and
// the window's picture is kept for review.
class WindowDriver {
public:
    explicit WindowDriver(QQuickWindow* window);

    // Runs xdotool with the arguments; true when it ended with status 0.
    static bool xdotool(const QStringList& arguments);

    // The first visible item of that object name below the window's content.
    QQuickItem* find(const QString& name) const;
    bool waitFor(const QString& name, int timeoutMs = 30000) const;
    // Moves the pointer to the item's centre and clicks there, once page
    // transitions have had time to end.
    bool click(const QString& name) const;
    // Clicks the middle of the item once a press there would reach it and the item has come to
    // rest: a row a loader or a layout is still placing would take the press at its old place.
    bool click(QQuickItem* item) const;
    // Whether the item's loaders have finished, a press at its centre goes to it, and it holds
    // that place over a drawn frame.
    bool settled(QQuickItem* item) const;
    bool type(const QString& text, int delayMs = 20) const;
    bool key(const QString& keys) const;
    // Without a window manager the keyboard follows the focus set here.
    bool focus() const;
    // Saves the window's picture as folder/name.png.
    bool keep(const QString& folder, const QString& name, int settleMs = 700) const;

private:
    QQuickWindow* window_;
};
