import QtQuick 2.9
import Qt.labs.platform 1.1 as Platform

// A platform menu item that shows one action.
Platform.MenuItem {
    id: item

    property var action: null

    enabled: action ? action.enabled : false
    shortcut: action ? action.shortcut : undefined
    text: action ? action.text : ""
    checkable: action ? action.checkable : false
    checked: action ? action.checked : false

    onTriggered: {
        if (!action)
            return
        if (action.checkable)
            action.triggerChecked()
        else
            action.trigger()
    }
}
