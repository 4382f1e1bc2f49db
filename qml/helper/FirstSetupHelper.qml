import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3

// No vault yet: the assistant can only send the user to the main window.
Item {
    id: page
    objectName: "firstSetupPage"
    property var actions

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10
        Label {
            Layout.fillWidth: true
            text: qsTr("Setup Required")
            font.bold: true
        }
        Label {
            objectName: "firstSetupText"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: cHelperWindow.isTrayActive
                  ? qsTr("You first need to set up Kelvra app with a master password.")
                  : qsTr("Before using extension, you need to set up Kelvra app with a master password.")
        }
        Item { Layout.fillHeight: true }
        Button {
            objectName: "openKelvraButton"
            Layout.fillWidth: true
            text: qsTr("Open Kelvra")
            highlighted: true
            onClicked: page.actions.showKelvraAction.trigger()
        }
        Button {
            objectName: "cancelButton"
            Layout.fillWidth: true
            text: qsTr("Cancel")
            onClicked: cHelperWindow.hide()
        }
    }
}
