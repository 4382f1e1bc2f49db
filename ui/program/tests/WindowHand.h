#pragma once

#include <QPoint>
#include <QString>

class QObject;
class QQuickItem;
class QQuickWindow;

// What a person does to a window of the program running in the test's own process: clicks on
// what shows, keys typed, entries chosen from open menus.
namespace WindowHand {

// The item of that name below this one; list rows are scene items without a QObject parent.
QQuickItem* findItem(QQuickItem* item, const QString& name);

// The shown item of that name inside the scope; a pop-up's pages reuse the names of others.
QQuickItem* shownItem(QQuickItem* scope, const QString& name);

QPoint centreOf(QQuickItem* item);

// Whether no page stack the item is on is moving its pages.
bool settled(QQuickItem* item);

// Clicks the middle of the shown item of that name once it shows; false when it never does.
bool clickShown(QQuickWindow* window, const QString& name, Qt::MouseButton button = Qt::LeftButton);

// The same inside the scope, once no page stack is moving it.
bool clickShownIn(QQuickWindow* window, QQuickItem* scope, const QString& name);

// The shown entry of an open menu with that text (without its mnemonic), or of the action of
// that object name; the menus are Qt Quick's here.
QQuickItem* menuEntry(QObject* menu, const QString& text);
QQuickItem* menuEntryOfAction(QObject* menu, const QString& actionName);

// Clicks the entry once the menu is open and has settled.
bool chooseFromMenu(QQuickWindow* window, QObject* menu, QQuickItem* entry);
bool chooseFromMenu(QQuickWindow* window, QObject* menu, const QString& text);

void type(QQuickWindow* window, const char* text);

} // namespace WindowHand
