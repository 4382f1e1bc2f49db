import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3

// The assistant's item editor; a refused save keeps the edits and says so.
Item {
    id: page
    objectName: "editPage"
    property var model: cHelperEditModel
    signal back()

    Connections {
        target: page.model
        function onReload() { titleField.text = page.model.itemTitle; noteField.text = page.model.itemNote }
        function onSaved() { page.back() }
    }
    Component.onCompleted: { titleField.text = model.itemTitle; noteField.text = model.itemNote }

    function leave() {
        page.model.setItemTitle(titleField.text)
        page.model.setItemNote(noteField.text)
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
                    page.model.setItemNote(noteField.text)
                    if (tagField.text.length > 0)
                        page.model.tagsModel.append(tagField.text)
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
            delegate: Label {
                width: fields.width
                textFormat: Text.PlainText
                text: {
                    var field = page.model.fieldsModel.get(index)
                    return String(field.label || field.type)
                }
            }
        }
        TextField {
            id: tagField
            objectName: "editTag"
            Layout.fillWidth: true
            placeholderText: qsTr("Tag")
        }
        TextArea {
            id: noteField
            objectName: "editNote"
            Layout.fillWidth: true
            placeholderText: qsTr("Note")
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
