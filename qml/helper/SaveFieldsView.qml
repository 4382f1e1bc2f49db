import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3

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

    ListView {
        id: fieldList
        objectName: "fieldList"
        Layout.fillWidth: true
        Layout.fillHeight: true
        clip: true
        model: view.handler.fieldsModel
        delegate: ColumnLayout {
            width: fieldList.width
            visible: view.showAll || index < 3
            height: visible ? implicitHeight : 0
            Label {
                text: model.type === "section" ? String(model.label).toUpperCase() : model.label
                textFormat: Text.PlainText
                font.pixelSize: 11
            }
            TextField {
                id: valueField
                objectName: "value_" + model.fielduid
                visible: model.type !== "section"
                Layout.fillWidth: true
                echoMode: model.type === "password" ? TextInput.Password : TextInput.Normal
                // The title is protected text: the view shows its plain text.
                text: model.type === "title" ? view.handler.fieldsModel.title : ""
                placeholderText: model.type === "title" ? "" : qsTr("(captured)")
                // Each edit goes into the model at once, so rows scrolled away keep theirs.
                onTextEdited: view.handler.fieldsModel.setTypedValue(parseInt(model.fielduid), text)
            }
        }
    }
    Button {
        objectName: "showMoreButton"
        visible: !view.showAll && fieldList.count > 3
        text: qsTr("Show More")
        flat: true
        onClicked: view.showAll = true
    }
    TextField {
        id: tagField
        objectName: "tagField"
        Layout.fillWidth: true
        placeholderText: qsTr("Tag")
    }
    VaultPicker {
        id: vaultPicker
        Layout.fillWidth: true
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
