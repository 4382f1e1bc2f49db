import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3

// The bulk tag editor: the tags typed so far as removable labels and an entry
// field; "Save" hands them to the selected items.
Popup {
    id: root
    objectName: "TagEditPopover"

    property var tags: []
    readonly property alias field: field

    modal: true
    focus: true
    padding: 12

    // A candidate text as a tag: commas removed, colon runs with their blanks
    // one colon, one colon at either end dropped.
    function normalised(text) {
        let tag = text.replace(/,/g, "").replace(/( *: *)+/g, ":").trim()
        if (tag.endsWith(":"))
            tag = tag.slice(0, -1)
        if (tag.startsWith(":"))
            tag = tag.slice(1)
        return tag
    }

    function exists(tag) {
        if (tags.indexOf(tag) >= 0)
            return true
        const current = typeof gDetailModel !== "undefined" ? gDetailModel.getTags() : []
        for (let i = 0; i < current.length; ++i) {
            if (current[i] === tag || (current[i] && current[i].title === tag))
                return true
        }
        return false
    }

    function commit(text) {
        const parts = text.split(",")
        const added = tags.slice()
        for (let i = 0; i < parts.length; ++i) {
            const tag = normalised(parts[i])
            if (tag !== "" && !exists(tag) && added.indexOf(tag) < 0)
                added.push(tag)
        }
        tags = added
        field.text = ""
    }

    function save() {
        const model = gMainListModel.tagsModel
        if (model)
            model.clear()
        commit(field.text)
        for (let i = 0; i < tags.length; ++i) {
            if (model && tags[i] !== "")
                model.append(tags[i])
        }
        gMainListModel.saveTags()
        if (typeof gDetailModel !== "undefined")
            gDetailModel.refreshCurrentItem()
        close()
    }

    onAboutToShow: {
        tags = []
        field.text = ""
    }
    onOpened: field.forceActiveFocus()

    contentItem: ColumnLayout {
        spacing: 8
        Label { text: qsTr("Add Tags"); font.bold: true }
        Flow {
            Layout.preferredWidth: 280
            spacing: 4
            Repeater {
                model: root.tags
                Rectangle {
                    radius: 8
                    color: "#20000000"
                    width: chip.implicitWidth + 28
                    height: 24
                    Label { id: chip; x: 8; anchors.verticalCenter: parent.verticalCenter; text: modelData }
                    Label {
                        anchors { right: parent.right; rightMargin: 6; verticalCenter: parent.verticalCenter }
                        text: "\u00D7"
                        MouseArea {
                            anchors.fill: parent
                            onClicked: {
                                const rest = root.tags.slice()
                                rest.splice(index, 1)
                                root.tags = rest
                            }
                        }
                    }
                }
            }
        }
        TextField {
            id: field
            objectName: "tagField"
            Layout.preferredWidth: 280
            placeholderText: qsTr("Enter Tags")
            onTextChanged: if (text.endsWith(",") || text.endsWith("::")) root.commit(text)
            onEditingFinished: if (text !== "") root.commit(text)
        }
        RowLayout {
            Button {
                objectName: "tagSave"
                text: qsTr("Save")
                onClicked: root.save()
                Keys.onReturnPressed: root.save()
                Keys.onTabPressed: field.forceActiveFocus()
            }
            Button { text: qsTr("Cancel"); flat: true; onClicked: root.close() }
        }
    }
}
