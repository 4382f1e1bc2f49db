import QtQuick 2.9
import QtQuick.Controls 2.3

// The main window's actions that the item page and the detail pane reach; a test
// names it gActions as the main window does.
QtObject {
    readonly property string standsFor: "Kelvra.qml#gActions"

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
