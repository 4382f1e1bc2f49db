import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3

// A small pop-over that asks for one name; the page shows the back end's
// answer in its error line and closes it only on success.
Popup {
    id: root
    objectName: "inputPopover"

    property string titleText: ""
    property string inputPlaceholder: qsTr("Enter Name")
    property string inputFilledText: ""
    property string unallowedCharacters: ""
    property string buttonText: qsTr("Save")
    property string errorText: ""
    property bool vaultChooserVisible: true
    property var saveHandler: null
    readonly property alias field: field

    signal saveClicked(string enteredText, string vaultUUID)

    modal: true
    focus: true
    padding: 12

    function save() {
        const vault = vaultChooserVisible && gVaultModel.activeVaultUUID === "all"
                ? gVaultModel.getVaultUUIDForIndex(vaultBox.currentIndex) : gVaultModel.activeVaultUUID
        saveClicked(field.text, vault)
        const failure = saveHandler ? saveHandler(field.text, vault) : ""
        if (failure === "")
            close()
        else
            errorText = failure
    }

    onOpened: {
        field.text = inputFilledText
        errorText = ""
        field.forceActiveFocus()
    }

    contentItem: ColumnLayout {
        spacing: 8
        Label { text: root.titleText; font.bold: true }
        TextField {
            id: field
            objectName: "inputField"
            Layout.preferredWidth: 240
            maximumLength: 60
            placeholderText: root.inputPlaceholder
            selectByMouse: true
            onTextChanged: {
                const trimmed = text.replace(/^\s+/, "")
                if (trimmed !== text) {
                    text = trimmed
                    return
                }
                for (let i = 0; i < text.length; ++i) {
                    if (root.unallowedCharacters.indexOf(text[i]) >= 0) {
                        root.errorText = qsTr("%1 can not be used in tags").arg(text[i])
                        text = text.replace(text[i], "")
                        return
                    }
                }
            }
            onAccepted: root.save()
        }
        ComboBox {
            id: vaultBox
            Layout.fillWidth: true
            visible: root.vaultChooserVisible && gVaultModel.activeVaultUUID === "all"
            model: gVaultModel
            textRole: "vault_name"
        }
        Button {
            objectName: "inputSave"
            text: root.buttonText
            onClicked: root.save()
        }
        Label {
            objectName: "inputError"
            Layout.preferredWidth: 240
            wrapMode: Text.Wrap
            color: "#FF3B2F"
            text: root.errorText
            visible: text !== ""
        }
    }
}
