import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import "../../globals"

// Work in progress, or its error with a way to try again.
ColumnLayout {
    id: root

    property string text: ""
    property string error: ""
    property string revertError: ""
    property bool reverting: false

    signal retryClicked()

    BusyIndicator { visible: root.error === ""; running: visible; Layout.alignment: Qt.AlignHCenter }
    Label { objectName: "progressText"; visible: root.error === ""; text: root.text; Layout.alignment: Qt.AlignHCenter }
    Label {
        objectName: "progressError"
        visible: root.error !== ""
        text: root.error
        color: Theme.errorColor
        wrapMode: Text.WordWrap
        Layout.fillWidth: true
    }
    Button { visible: root.error !== ""; text: qsTr("Retry"); onClicked: root.retryClicked() }
    Button {
        objectName: "changeToDefault"
        visible: root.error === "Vault location cannot be found change to default location"
        text: qsTr("Change to Default")
        onClicked: {
            root.revertError = ""
            root.reverting = true
            cPreferences.revertCurrentDbPathToDefaultLocation()
            root.reverting = false
        }
    }
    Label {
        objectName: "revertError"
        visible: text !== ""
        text: root.revertError
        color: Theme.errorColor
        wrapMode: Text.WordWrap
        Layout.fillWidth: true
    }
    // Only a store refused during the revert is the revert's own failure.
    Connections {
        target: cPreferences
        function onStoreFailed(key) {
            if (root.reverting)
                root.revertError = qsTr("The default location could not be saved.")
        }
    }
}
