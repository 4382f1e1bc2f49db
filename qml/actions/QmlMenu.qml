import QtQuick 2.9
import QtQuick.Controls 2.3
import KelvraStyle 1.0

// A Qt Quick menu of actions.
Menu {
    id: qmlMenu

    property bool setDarkHelper: false

    width: 264

    // Items are made by the menu's delegate, so that the menu owns them.
    delegate: QmlMenuItem {
        width: qmlMenu.width
        setDarkHelper: qmlMenu.setDarkHelper
    }

    function addSeperator(force) {
        if (force)
            qmlMenu.addItem(separatorComponent.createObject(qmlMenu.contentItem))
    }

    function addAction(action, appspecific) {
        qmlMenu.insertAction(qmlMenu.count, action)
        return qmlMenu.itemAt(qmlMenu.count - 1)
    }

    function closeMenu() { qmlMenu.dismiss() }

    function fixPalette() {
        qmlMenu.palette = KelvraStyle.palette
        if (KelvraStyle.theme === "dark")
            setDarkHelper = true
    }

    KelvraStyle.onThemeChanged: qmlMenu.palette = KelvraStyle.palette

    onAboutToShow: gUIState.activeMenu = qmlMenu
    onOpened: gUIState.activeMenu = qmlMenu
    onAboutToHide: {
        if (gUIState.activeMenu === qmlMenu)
            gUIState.activeMenu = null
    }
    onClosed: {
        if (gUIState.activeMenu === qmlMenu)
            gUIState.activeMenu = null
    }

    property Component separatorComponent: Component { MenuSeparator {} }
}
