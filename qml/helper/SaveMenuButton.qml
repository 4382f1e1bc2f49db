import QtQuick 2.9
import QtQuick.Controls 2.3

// The menu of the save and update pages.
ToolButton {
    id: button
    objectName: "saveMenuButton"
    text: "\u22EE"
    onClicked: menu.open()
    Menu {
        id: menu
        MenuItem {
            objectName: "neverAskItem"
            text: qsTr("Never ask for this site")
            onTriggered: cSaveUpdateHandler.handleNeverAskForThis()
        }
        MenuItem {
            text: qsTr("Close")
            onTriggered: cSaveUpdateHandler.handleCancel()
        }
    }
}
