import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3

// A message with two choices, used by the sync screens.
SettingsPageBase {
    id: page
    objectName: "messagePage"

    property string message: ""
    property string cancelText: qsTr("Cancel")
    property string acceptText: qsTr("Continue")

    signal cancelButtonClicked()
    signal acceptButtonClicked()

    Label { text: page.message; wrapMode: Text.WordWrap; Layout.fillWidth: true }
    RowLayout {
        Button { objectName: "cancelButton"; text: page.cancelText; onClicked: page.cancelButtonClicked() }
        Button { objectName: "acceptButton"; text: page.acceptText; onClicked: page.acceptButtonClicked() }
    }
}
