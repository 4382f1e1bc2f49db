import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import "../../../globals"
import ".."

// The question before sync ends: with or without deleting the data on the cloud.
SetupPage {
    id: page
    objectName: "SyncDisconnectPage"

    property string _cloudName: ""

    signal disconnectClicked(bool isCloudDataDelete)

    pageTitle: qsTr("Attention")

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 12
        Label {
            text: qsTr("Kelvra will no longer sync with %1. Your data in %1 will remain unchanged.").arg(page._cloudName)
            wrapMode: Label.Wrap
            Layout.fillWidth: true
        }
        Switch {
            id: deleteSwitch
            objectName: "deleteSwitch"
            text: qsTr("Also, delete data from %1.").arg(page._cloudName)
        }
        Label {
            text: qsTr("This will disconnect and remove Kelvra data from %1. The data on other synced devices will remain the same.").arg(page._cloudName)
            color: Theme.errorColor
            visible: deleteSwitch.checked
            wrapMode: Label.Wrap
            Layout.fillWidth: true
        }
        Button {
            objectName: "disconnectButton"
            text: qsTr("Disconnect")
            onClicked: {
                page.disconnectClicked(deleteSwitch.checked)
                page.pageStack.pop()
            }
        }
        Item { Layout.fillHeight: true }
    }
}
