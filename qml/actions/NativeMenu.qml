import QtQuick 2.9
import Qt.labs.platform 1.1 as Platform

// A platform-native popup menu of actions.
Platform.Menu {
    id: menu

    readonly property int count: items.length

    function addSeperator() { menu.addItem(separatorComponent.createObject(menu)) }

    function addAction(action, appspecific) {
        const entry = itemComponent.createObject(menu, { action: action })
        if (appspecific)
            entry.role = Platform.MenuItem.ApplicationSpecificRole
        menu.addItem(entry)
        return entry
    }

    function closeMenu() { menu.close() }

    // Opens at the pointer; the arguments are not used.
    function popup(parent, x, y) { menu.open() }

    onAboutToShow: gUIState.activeMenu = menu
    onAboutToHide: {
        if (gUIState.activeMenu === menu)
            gUIState.activeMenu = null
    }

    property Component separatorComponent: Component { Platform.MenuSeparator {} }
    property Component itemComponent: Component { NativeMenuItem {} }
}
