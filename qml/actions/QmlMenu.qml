import QtQuick 2.9
import QtQuick.Controls 2.3
import KelvraStyle 1.0

// A Qt Quick menu of actions.
Menu {
    id: menu

    property bool setDarkHelper: false

    width: 264

    function addSeperator(force) {
        if (force)
            menu.addItem(separatorComponent.createObject(menu))
    }

    function addAction(action, appspecific) {
        const entry = itemComponent.createObject(menu, { action: action, width: menu.width,
                                                         setDarkHelper: menu.setDarkHelper })
        menu.addItem(entry)
        return entry
    }

    function closeMenu() { menu.dismiss() }

    function fixPalette() {
        menu.palette = KelvraStyle.palette
        if (KelvraStyle.theme === "dark")
            setDarkHelper = true
    }

    KelvraStyle.onThemeChanged: menu.palette = KelvraStyle.palette

    onAboutToShow: gUIState.activeMenu = menu
    onOpened: gUIState.activeMenu = menu
    onAboutToHide: {
        if (gUIState.activeMenu === menu)
            gUIState.activeMenu = null
    }
    onClosed: {
        if (gUIState.activeMenu === menu)
            gUIState.activeMenu = null
    }

    property Component separatorComponent: Component { MenuSeparator {} }
    property Component itemComponent: Component { QmlMenuItem {} }
}
