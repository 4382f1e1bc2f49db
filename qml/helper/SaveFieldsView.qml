import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0

// The captured title and fields of a login, editable, with the tag, the vault
// and the save button; a refused save shows the handler's message.
ColumnLayout {
    id: view
    property var handler: cSaveUpdateHandler
    property bool showAll: false
    spacing: 6

    function save() {
        if (tagField.text.length > 0)
            view.handler.tagsModel.append(tagField.text)
        view.handler.handleSave(vaultPicker.vaultUuid)
    }

    // One line per row, the label beside its value, so that the assistant's
    // small window shows the title, user name and password without scrolling.
    ListView {
        id: fieldList
        objectName: "fieldList"
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.minimumHeight: 3 * 36
        clip: true
        model: view.handler.fieldsModel
        delegate: RowLayout {
            width: fieldList.width
            visible: view.showAll || index < 3
            // The gap goes with the row: hidden rows leave none.
            height: visible ? implicitHeight + 4 : 0
            spacing: 6
            Label {
                Layout.preferredWidth: model.type === "section" ? fieldList.width : 84
                text: model.type === "section" ? String(model.label).toUpperCase() : model.label
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 11
                font.bold: model.type === "section"
            }
            TextField {
                id: valueField
                objectName: "value_" + model.fielduid
                visible: model.type !== "section"
                Layout.fillWidth: true
                // The captured password stays hidden until the user asks to see it.
                echoMode: model.type === "password" && !revealButton.checked ? TextInput.Password : TextInput.Normal
                // The title arrives in plain text; captured values arrive protected.
                Component.onCompleted: {
                    if (model.type === "title") {
                        text = view.handler.fieldsModel.title
                        return
                    }
                    captured.data = model.value || ""
                    text = captured.text
                    captured.setText("")
                }
                // Each edit goes into the model at once, so rows scrolled away keep theirs.
                onTextEdited: view.handler.fieldsModel.setTypedValue(parseInt(model.fielduid), text)
                SecureText { id: captured }
            }
            ToolButton {
                id: revealButton
                objectName: "reveal_" + model.fielduid
                visible: model.type === "password"
                checkable: true
                text: checked ? qsTr("Hide") : qsTr("Show")
            }
        }
        footer: Button {
            objectName: "showMoreButton"
            visible: !view.showAll && fieldList.count > 3
            height: visible ? implicitHeight : 0
            text: qsTr("Show More")
            flat: true
            onClicked: view.showAll = true
        }
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        TextField {
            id: tagField
            objectName: "tagField"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            placeholderText: qsTr("Tag")
            // The vaults' tags that start like the typed text, offered above the field.
            onTextEdited: {
                const found = text.length > 0 ? view.handler.getMatchingTags(text, "") : []
                tagSuggestions.model = found
                if (found.length > 0)
                    tagPopup.open()
                else
                    tagPopup.close()
            }
            Popup {
                id: tagPopup
                objectName: "tagSuggestions"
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
                        objectName: "tagSuggestion" + index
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
        VaultPicker {
            id: vaultPicker
            Layout.fillWidth: true
            Layout.preferredWidth: 1
        }
    }
    Label {
        objectName: "saveError"
        visible: view.handler.errorText.length > 0
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        color: "#b00020"
        text: view.handler.errorText
    }
    Button {
        objectName: "saveButton"
        Layout.fillWidth: true
        text: qsTr("Save")
        highlighted: true
        onClicked: view.save()
    }
}
