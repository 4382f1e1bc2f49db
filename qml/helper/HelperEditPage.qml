import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0

// The assistant's item editor; a refused save keeps the edits and says so.
Item {
    id: page
    objectName: "editPage"
    property var model: cHelperEditModel
    property bool copied: false
    signal back()

    // Typed text becomes protected text before it reaches the field list.
    function storeValue(index, text) {
        crypto.setText(text)
        page.model.fieldsModel.setValue(index, crypto.data)
        crypto.setText("")
    }
    function copyValue(text) {
        gClipboardManager.copyTextToClipboard(text, false)
        page.copied = true
    }
    // The note comes and goes as the core's protected text, like the field values;
    // the core opens what it is sent, so plain text would be stored as "".
    function plainNote() {
        crypto.data = page.model.itemNote
        const text = crypto.text
        crypto.setText("")
        return text
    }
    function storeNote() {
        crypto.setText(noteField.text)
        page.model.setItemNote(crypto.data)
        crypto.setText("")
    }
    SecureText { id: crypto }

    Connections {
        target: page.model
        function onReload() { titleField.text = page.model.itemTitle; noteField.text = page.plainNote() }
        function onSaved() { page.back() }
    }
    Component.onCompleted: { titleField.text = model.itemTitle; noteField.text = plainNote() }

    // Whether leaving now would lose edits; the page's text goes into the model first.
    function hasEdits() {
        page.model.setItemTitle(titleField.text)
        page.storeNote()
        return page.model.checkIfAnyUpdate()
    }
    function leave() {
        page.model.setItemTitle(titleField.text)
        page.storeNote()
        if (page.model.checkIfAnyUpdate())
            warning.open()
        else
            page.back()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 6
        RowLayout {
            Layout.fillWidth: true
            ToolButton {
                objectName: "editBackButton"
                text: "\u2190"
                onClicked: page.leave()
            }
            Label {
                Layout.fillWidth: true
                text: page.model.isUpdate ? qsTr("Edit") : qsTr("Add")
                font.bold: true
            }
            Button {
                objectName: "editSaveButton"
                text: qsTr("Save")
                highlighted: true
                onClicked: {
                    page.model.setItemTitle(titleField.text)
                    page.storeNote()
                    if (!page.model.isUpdate)
                        page.model.setitemVaultUUID(vaultPicker.vaultUuid)
                    // The typed tag joins the list, so a Save tried again sends it once.
                    if (tagField.text.length > 0) {
                        page.model.tagsModel.append(tagField.text)
                        tagField.text = ""
                    }
                    page.model.saveAction()
                }
            }
        }
        TextField {
            id: titleField
            objectName: "editTitle"
            Layout.fillWidth: true
            placeholderText: qsTr("Add Title")
        }
        ListView {
            id: fields
            objectName: "editFields"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: page.model.fieldsModel
            delegate: RowLayout {
                id: row
                readonly property var field: page.model.fieldsModel.get(index)
                readonly property bool editable: field.type !== "section" && field.type !== "separator"
                property bool revealed: false
                width: fields.width
                Label {
                    Layout.preferredWidth: row.editable ? 84 : fields.width
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 11
                    font.bold: !row.editable
                    text: String(row.field.label || row.field.type)
                }
                TextField {
                    id: valueField
                    objectName: "editValue_" + row.field.item_field_uid
                    visible: row.editable
                    Layout.fillWidth: true
                    echoMode: row.field.sensitive && !row.revealed ? TextInput.Password : TextInput.Normal
                    Component.onCompleted: { shown.data = row.field.value || ""; text = shown.text; shown.setText("") }
                    onTextEdited: page.storeValue(index, text)
                    SecureText { id: shown }
                }
                ToolButton {
                    objectName: "editReveal_" + row.field.item_field_uid
                    visible: row.editable && !!row.field.sensitive
                    text: row.revealed ? qsTr("Hide") : qsTr("Show")
                    onClicked: row.revealed = !row.revealed
                }
                ToolButton {
                    objectName: "editCopy_" + row.field.item_field_uid
                    visible: row.editable
                    text: qsTr("Copy")
                    onClicked: page.copyValue(valueField.text)
                }
            }
        }
        VaultPicker {
            id: vaultPicker
            objectName: "editVaultPicker"
            Layout.fillWidth: true
            // A stored item stays in its vault; a new one goes where the user picks.
            enabled: !page.model.isUpdate
            preferred: page.model.itemVaultUUID.length > 0 ? page.model.itemVaultUUID : "primary"
        }
        // The item's tags; the model's last row is the place of the field below.
        Flow {
            objectName: "editTags"
            Layout.fillWidth: true
            spacing: 4
            Repeater {
                model: page.model.tagsModel
                delegate: Rectangle {
                    visible: model.uid !== "add-tag"
                    width: tagRow.implicitWidth + 8
                    height: tagRow.implicitHeight
                    radius: 4
                    color: "#e8eaf6"
                    Row {
                        id: tagRow
                        x: 4
                        spacing: 2
                        Label {
                            objectName: "editTagName_" + index
                            anchors.verticalCenter: parent.verticalCenter
                            textFormat: Text.PlainText
                            text: model.value
                        }
                        ToolButton {
                            objectName: "editTagRemove_" + index
                            text: "\u00d7"
                            onClicked: page.model.tagsModel.remove(index)
                        }
                    }
                }
            }
        }
        TextField {
            id: tagField
            objectName: "editTag"
            Layout.fillWidth: true
            placeholderText: qsTr("Tag")
            // The vaults' tags that start like the typed text, offered above the field.
            onTextEdited: {
                const found = text.length > 0 ? page.model.getMatchingTags(text, "") : []
                tagSuggestions.model = found
                if (found.length > 0)
                    tagPopup.open()
                else
                    tagPopup.close()
            }
            Popup {
                id: tagPopup
                objectName: "editTagSuggestions"
                property alias list: tagSuggestions
                y: -height
                width: tagField.width
                height: Math.min(tagSuggestions.count, 4) * 32 + topPadding + bottomPadding
                padding: 2
                ListView {
                    id: tagSuggestions
                    anchors.fill: parent
                    clip: true
                    delegate: ItemDelegate {
                        width: tagSuggestions.width
                        height: 32
                        text: modelData.path !== undefined ? modelData.path : ""
                        onClicked: {
                            tagField.text = text
                            tagPopup.close()
                        }
                    }
                }
            }
        }
        TextArea {
            id: noteField
            objectName: "editNote"
            Layout.fillWidth: true
            placeholderText: qsTr("Note")
        }
        Label {
            objectName: "editCopiedNotice"
            visible: page.copied
            text: qsTr("Copied to Clipboard")
            Timer { running: parent.visible; interval: 1500; onTriggered: page.copied = false }
        }
        Label {
            objectName: "editError"
            visible: page.model.errorText.length > 0
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            color: "#b00020"
            text: page.model.errorText
        }
    }

    Dialog {
        id: warning
        objectName: "saveChangesDialog"
        title: qsTr("Warning")
        anchors.centerIn: parent
        modal: true
        Label { text: qsTr("Do you want to save the changes?") }
        footer: DialogButtonBox {
            Button { text: qsTr("Yes"); DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
            Button { text: qsTr("No"); DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
        }
        onAccepted: page.model.saveAction()
        onRejected: page.back()
    }
}
