import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import ".."

// A message with the two answers "Continue" and "Disconnect".
SetupPage {
    id: page
    objectName: "SyncMessagePage"

    property string body: ""

    signal continueClicked()
    signal disconnectClicked()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 12
        Label {
            objectName: "messageBody"
            text: page.body
            wrapMode: Label.Wrap
            Layout.fillWidth: true
        }
        RowLayout {
            Button { text: qsTr("Disconnect"); onClicked: page.disconnectClicked() }
            Button { text: qsTr("Continue"); highlighted: true; onClicked: page.continueClicked() }
        }
        Item { Layout.fillHeight: true }
    }
}
