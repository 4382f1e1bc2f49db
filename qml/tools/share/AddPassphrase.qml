import QtQuick 2.12
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0
import "../../screens.js" as Screens
import "../generator/GeneratorLaunchType.js" as LaunchType

// Saves a new pre-shared key under the recipient's name.
Page {
    id: page
    objectName: "AddPassphrase"
    title: qsTr("Add PSK")
    signal saved(bool success)

    property bool failed: false

    // A refused save keeps what was typed, so that the user can try again.
    function save() {
        key.text = keyField.text
        const ok = gSharePassphraseModel.addNewPassphrase(key.data, recipientField.text.replace(/^\s+/, ""))
        key.text = ""
        failed = !ok
        if (ok)
            keyField.text = ""
        saved(ok)
    }

    SecureText { id: key }

    // Made when first asked for, so the key list opens without the generator's types.
    property var generatorPopup: null
    function openGenerator() {
        if (!generatorPopup) {
            const component = Qt.createComponent(Screens.url("GeneratorPopup"))
            if (component.status !== Component.Ready)
                return null
            generatorPopup = component.createObject(page, { launchType: LaunchType.psk })
            generatorPopup.filled.connect(function (password) { keyField.text = password })
        }
        generatorPopup.open()
        return generatorPopup
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10
        Label { text: page.title; font.bold: true; font.pixelSize: 18 }
        Label { text: qsTr("Recipient") }
        TextField {
            id: recipientField
            objectName: "recipientField"
            Layout.fillWidth: true
            placeholderText: qsTr("e.g. a first name or a team name")
        }
        Label { text: qsTr("Key") }
        RowLayout {
            TextField {
                id: keyField
                objectName: "keyField"
                Layout.fillWidth: true
                placeholderText: qsTr("Enter Key")
                echoMode: showButton.checked ? TextInput.Normal : TextInput.Password
            }
            Button { id: showButton; checkable: true; text: checked ? qsTr("Hide") : qsTr("Show") }
            Button { objectName: "generateButton"; text: qsTr("Generate"); onClicked: page.openGenerator() }
        }
        Button {
            objectName: "saveButton"
            text: qsTr("Save")
            enabled: keyField.text !== "" && recipientField.text.trim() !== ""
            onClicked: page.save()
        }
        Label {
            objectName: "saveError"
            visible: page.failed
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            color: "#b00020"
            text: qsTr("The key could not be saved. Please try again.")
        }
        Item { Layout.fillHeight: true }
    }
}
