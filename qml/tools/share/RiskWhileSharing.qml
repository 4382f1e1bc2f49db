import QtQuick 2.12
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3

Page {
    id: page
    objectName: "RiskWhileSharing"
    title: qsTr("Risk with Sharing")
    signal accepted()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10
        Label {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: qsTr("Items shared outside Kelvra are not encrypted by default until you explicitely encrypt them using your own Pre-Shared Key, defined in Advanced settings. You have to rely on the safety of the apps you use to share the item.")
        }
        CheckBox { id: again; objectName: "dontShowAgain"; text: qsTr("Do not show again.") }
        Button {
            objectName: "understandButton"
            text: qsTr("I Understand")
            onClicked: {
                if (again.checked)
                    cPreferences.shareRiskAccepted = true
                gSharePassphraseModel.retrievePreviousPasswords()
                page.accepted()
            }
        }
        Item { Layout.fillHeight: true }
    }
}
