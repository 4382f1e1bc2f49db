import QtQuick 2.12
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0

// Asks for the pre-shared key of a protected share; can save it for later.
Page {
    id: page
    objectName: "PassphraseAuthenticator"
    title: qsTr("Shared Item")
    property bool wrongKey: false

    function submit() {
        wrongKey = false
        const typed = keyField.text
        if (saveBox.checked) {
            key.text = typed
            gSharePassphraseModel.addNewPassphrase(key.data, senderField.text.replace(/^\s+/, ""))
            key.text = ""
        }
        gShareImporter.handleEnteredPassPhrase(typed)
        keyField.text = ""
    }

    SecureText { id: key }
    Connections {
        target: gShareImporter
        function onPassphraseWrong() { page.wrongKey = true }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10
        Label { text: page.title; font.bold: true; font.pixelSize: 18 }
        Label {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: qsTr("This item is encrypted with a Pre-Shared Key. Please enter the PSK which you have received from the sender.")
        }
        RowLayout {
            TextField {
                id: keyField
                objectName: "keyField"
                Layout.fillWidth: true
                placeholderText: qsTr("Enter Key")
                echoMode: showButton.checked ? TextInput.Normal : TextInput.Password
                onAccepted: page.submit()
            }
            Button { id: showButton; checkable: true; text: checked ? qsTr("Hide") : qsTr("Show") }
        }
        CheckBox { id: saveBox; objectName: "savePsk"; text: qsTr("Save PSK") }
        TextField {
            id: senderField
            objectName: "senderField"
            Layout.fillWidth: true
            enabled: saveBox.checked
            placeholderText: qsTr("Sender (e.g. a first name or a team name)")
        }
        Label {
            objectName: "wrongKeyLabel"
            visible: page.wrongKey
            color: "#E30601"
            text: qsTr("Incorrect PSK.")
        }
        Button {
            objectName: "continueButton"
            text: qsTr("Continue")
            enabled: keyField.text !== ""
            onClicked: page.submit()
        }
        Item { Layout.fillHeight: true }
    }
}
