import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3

// The bulk tag editor as a pop-over: "Save" hands the entered tags to the
// selected items, "Cancel" leaves them as they are.
Popup {
    id: root
    objectName: "TagEditPopover"

    property alias tags: editor.tags
    readonly property alias field: editor.field
    readonly property alias editor: editor

    modal: true
    focus: true
    padding: 12

    function save() {
        const model = gMainListModel.tagsModel
        if (model)
            model.clear()
        editor.commitPending()
        for (let i = 0; i < editor.tags.length; ++i) {
            if (model && editor.tags[i] !== "")
                model.append(editor.tags[i])
        }
        gMainListModel.saveTags()
        gDetailModel.refreshCurrentItem()
        close()
    }

    onAboutToShow: editor.reset()
    onOpened: editor.field.forceActiveFocus()

    contentItem: ColumnLayout {
        spacing: 8
        Label { text: qsTr("Add Tags"); font.bold: true }
        TagEditor { id: editor }
        RowLayout {
            Button {
                id: saveButton
                objectName: "tagSave"
                text: qsTr("Save")
                onClicked: root.save()
                Keys.onReturnPressed: root.save()
                Keys.onEnterPressed: root.save()
                Keys.onTabPressed: editor.field.forceActiveFocus()
            }
            Button {
                objectName: "tagCancel"
                text: qsTr("Cancel")
                flat: true
                onClicked: root.close()
                Keys.onReturnPressed: root.close()
                Keys.onEnterPressed: root.close()
            }
        }
    }
}
