import QtQuick 2.9
import QtQuick.Controls 2.3

// The main window's actions that the item page, the detail pane and the set-up pages reach; a test
// names it gActions as the main window does.
QtObject {
    readonly property string standsFor: "Kelvra.qml#gActions"

    // The first set-up page opens the about page on it.
    property QtObject aboutAction: Action {
        objectName: "aboutAction"
        text: qsTr("About")
    }
    property QtObject deleteAction: Action {
        objectName: "deleteAction"
        text: qsTr("Move to Trash")
    }
    // Its work runs as the real one's does, on the delayed signal.
    property QtObject shareAction: Action {
        objectName: "shareAction"
        text: qsTr("Share")
        signal triggerDelayed()
        onTriggered: triggerDelayed()
    }
}
