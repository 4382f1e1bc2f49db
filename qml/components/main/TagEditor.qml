import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import "../../controls"

// The tags entered so far as removable labels, and an entry field that
// suggests the vaults' existing tags; "," and "::" end a tag.
ColumnLayout {
    id: editor
    objectName: "tagEditor"

    property var tags: []
    readonly property alias field: input.field
    readonly property alias input: input

    spacing: 8

    // A candidate text as a tag: commas removed, colon runs with their blanks
    // one colon, one colon at either end dropped. Nothing else of the typed
    // text changes.
    function normalised(text) {
        let tag = text.replace(/,/g, "").replace(/( *: *)+/g, ":")
        if (tag.endsWith(":"))
            tag = tag.slice(0, -1)
        if (tag.startsWith(":"))
            tag = tag.slice(1)
        return tag
    }

    function exists(tag) {
        if (tags.indexOf(tag) >= 0)
            return true
        const current = gDetailModel.getTags()
        for (let i = 0; i < current.length; ++i) {
            if (current[i] === tag || (current[i] && current[i].title === tag))
                return true
        }
        return false
    }

    // A pasted "a,b" is two tags, as typed ones would be.
    function commit(text) {
        const parts = text.split(",")
        const added = tags.slice()
        for (let i = 0; i < parts.length; ++i) {
            const tag = normalised(parts[i])
            if (tag !== "" && !exists(tag) && added.indexOf(tag) < 0)
                added.push(tag)
        }
        tags = added
    }

    // The pending text of the field becomes a tag and the field empties.
    function commitPending() {
        if (input.text !== "")
            commit(input.text)
        input.clear()
    }

    function removeTag(index) {
        const rest = tags.slice()
        rest.splice(index, 1)
        tags = rest
    }

    function reset() {
        tags = []
        input.clear()
    }

    // Called by the entry field for a finished tag.
    function addNewTag(text) { commit(text) }

    // The suggestions: existing tags that this editor or the item does not hold yet.
    QtObject {
        id: completion
        property QtObject tagsModel: QtObject {
            function isTagPresent(tag) { return editor.exists(tag) }
        }
        function getMatchingTags(text, parentPath) { return gMainListModel.getMatchingTags(text, parentPath) }
    }

    Flow {
        Layout.preferredWidth: 280
        spacing: 4
        visible: editor.tags.length > 0
        Repeater {
            model: editor.tags
            Rectangle {
                objectName: "tagChip_" + index
                radius: 8
                color: "#20000000"
                width: chip.implicitWidth + 28
                height: 24
                Label { textFormat: Text.PlainText; id: chip; x: 8; anchors.verticalCenter: parent.verticalCenter; text: modelData }
                Label {
                    objectName: "removeTag"
                    anchors { right: parent.right; rightMargin: 6; verticalCenter: parent.verticalCenter }
                    text: "\u00D7"
                    MouseArea { anchors.fill: parent; onClicked: editor.removeTag(index) }
                }
            }
        }
    }
    AutoCompleteTextField {
        id: input
        Layout.preferredWidth: 280
        Layout.fillHeight: false
        backend: completion
        placeholderText: qsTr("Enter Tags")
        onAutoCompleteTextSelected: editor.commit(tag)
    }
    Connections {
        target: input.field
        // "::" ends a tag as "," does.
        function onTextEdited() {
            if (input.text.endsWith("::")) {
                editor.commit(input.text)
                input.suggestionMenu.close()
                input.clear()
            }
        }
        function onEditingFinished() {
            if (input.text !== "" && !input.suggestionMenu.opened)
                editor.commitPending()
        }
    }
}
