import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import "../globals"

// The tag entry: suggests existing tags (levels separated by ":") and
// completes the text inline. The using screen supplies addNewTag(text),
// fieldFocused(field) and newField.
ColumnLayout {
    id: root

    property var suggestionMenu: popup
    property var backend: null
    property alias placeholderText: field.placeholderText
    property alias text: field.text
    readonly property alias field: field
    readonly property alias suggestions: suggestionModel

    signal autoCompleteTextSelected(string tag)
    signal editingDone()

    spacing: 10
    Layout.fillHeight: true
    state: "BASE"
    states: [
        State { name: "BASE"; PropertyChanges { target: popup; focus: false } },
        State { name: "POPUP_MOUSE_FOCUS"; PropertyChanges { target: popup; focus: false } },
        State { name: "POPUP_KEY_FOCUS"; PropertyChanges { target: popup; focus: true } }
    ]

    function clear() { field.clear(); field.prevText = "" }
    function getText() { return field.text }

    function isTagExists(tag) {
        return backend && backend.tagsModel ? backend.tagsModel.isTagPresent(tag) === true : false
    }

    function loadModel(arr) {
        suggestionModel.clear()
        for (let i = 0; i < arr.length; ++i)
            if (!isTagExists(arr[i].path))
                suggestionModel.append({ icon: arr[i].icon || "", path: arr[i].path, parent_uuid: arr[i].parent_uuid || "" })
    }

    function showSuggestions(text, parentTag) {
        const found = backend ? backend.getMatchingTags(text, parentTag) : []
        const kept = []
        for (let i = 0; found && i < found.length; ++i) {
            if (!isTagExists(found[i].path))
                kept.push({ icon: found[i].icon, path: found[i].path, parent_uuid: found[i].parent_uuid })
        }
        popup.close()
        loadModel(kept)
        if (suggestionModel.count > 0)
            openPopup()
        return kept
    }

    function openPopup() {
        const room = gRootItem.height - field.mapToItem(gRootItem, 0, field.height).y
        popup.y = room > popup.height + 20 ? field.height : -popup.height
        popup.x = 0
        popup.open()
    }

    function addTag(text) {
        if (typeof addNewTag === "function")
            addNewTag(text)
    }

    function returnToField(text) {
        field.text = text
        field.forceActiveFocus()
        field.cursorPosition = field.text.length
        root.state = "BASE"
    }

    onActiveFocusChanged: {
        if (activeFocus)
            field.forceActiveFocus()
    }

    Connections {
        target: gUIState
        function onLockedChanged() { popup.close() }
    }

    ListModel { id: suggestionModel }

    BaseErrorTextField {
        id: field

        property string prevText: ""
        property bool lateralHalfPresent: false

        removeLeadingWhitespaces: true
        Layout.fillWidth: true

        function getLateralHalfString(laterHalfOf, lateralHalfFrom) {
            if (laterHalfOf.length > lateralHalfFrom.length)
                return ""
            for (let i = 0; i < laterHalfOf.length; ++i)
                if (laterHalfOf.charAt(i) !== lateralHalfFrom.charAt(i))
                    return ""
            return lateralHalfFrom.substring(laterHalfOf.length)
        }

        onActiveFocusChanged: {
            if (!activeFocus)
                return
            if (typeof fieldFocused === "function")
                fieldFocused(typeof newField !== "undefined" ? newField : field)
            root.state = "BASE"
        }

        onTextEdited: {
            const deletion = prevText.length > text.length
            prevText = text
            if (pressedKey === Qt.Key_Comma && cursorPosition !== text.length) {
                error(qsTr(", can not be used in tags"))
                text = text.replace(/,/g, "")
                prevText = text
                return
            }
            lateralHalfPresent = false
            if (text !== "" && text.charAt(text.length - 1) === ",") {
                const tag = text.substring(0, text.length - 1)
                if (tag !== "") {
                    root.addTag(tag)
                    popup.close()
                } else {
                    error(qsTr("%1 can not be used in tags").arg(","))
                }
                root.clear()
                return
            }
            if (text === "") {
                popup.close()
                return
            }
            const cut = text.lastIndexOf(":")
            const parentPath = cut >= 0 ? text.substring(0, cut + 1) : ""
            const search = text.substring(cut + 1)
            const kept = root.showSuggestions(search, parentPath)
            if (deletion || pressedKey === Qt.Key_Backspace || kept.length === 0)
                return
            const rest = getLateralHalfString(text, kept[0].path)
            if (rest === "")
                return
            const typedTo = text.length
            text = text + rest
            select(text.length, typedTo)
            lateralHalfPresent = true
        }

        function enterPressed(event) {
            if (text === "") {
                event.accepted = false
                return
            }
            root.addTag(text)
            popup.close()
            root.clear()
        }
        Keys.onReturnPressed: enterPressed(event)
        Keys.onEnterPressed: enterPressed(event)
        Keys.onRightPressed: {
            if (lateralHalfPresent) {
                deselect()
                cursorPosition = text.length
                popup.close()
                prevText = text
                lateralHalfPresent = false
            }
            event.accepted = false
        }
        Keys.onDownPressed: {
            if (!popup.opened)
                return
            root.state = "POPUP_KEY_FOCUS"
            list.forceActiveFocus()
            list.currentIndex = Math.min(list.currentIndex + 1, list.count - 1)
        }
        Keys.onUpPressed: {
            if (!popup.opened)
                return
            root.state = "POPUP_KEY_FOCUS"
            list.forceActiveFocus()
            list.currentIndex = list.count - 1
        }
    }

    Popup {
        id: popup
        objectName: "suggestionPopup"
        parent: field
        modal: false
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        padding: 1
        width: 200
        height: suggestionModel.count < 5 ? 30 * suggestionModel.count : 130

        onActiveFocusChanged: {
            if (!activeFocus)
                return
            if (root.state === "POPUP_KEY_FOCUS")
                list.forceActiveFocus()
            else
                field.forceActiveFocus()
        }

        contentItem: ListView {
            id: list
            objectName: "suggestionList"
            width: 200
            height: Math.min(30 * count + 10, 130)
            clip: true
            model: suggestionModel
            highlight: Rectangle { color: highlightColors.highlight }
            SystemPalette { id: highlightColors; colorGroup: SystemPalette.Active }

            delegate: ItemDelegate {
                id: row
                width: 200
                height: 30
                padding: 10
                highlighted: ListView.isCurrentItem
                contentItem: Label {
                    text: path
                    elide: Text.ElideMiddle
                    leftPadding: 5
                    rightPadding: 5
                    color: row.highlighted ? row.palette.highlightedText : BaseLabel.color
                }
                onClicked: choose(path)
                function choose(tag) {
                    root.autoCompleteTextSelected(tag)
                    root.clear()
                    popup.close()
                }
            }

            function chooseCurrent() {
                if (currentIndex >= 0)
                    currentItem.choose(suggestionModel.get(currentIndex).path)
            }
            Keys.onReturnPressed: chooseCurrent()
            Keys.onEnterPressed: chooseCurrent()
            Keys.onRightPressed: {
                if (currentIndex < 0)
                    return
                const tag = suggestionModel.get(currentIndex).path
                root.returnToField(tag)
                popup.close()
            }
            Keys.onDownPressed: {
                if (currentIndex === count - 1)
                    root.returnToField(field.prevText)
                else
                    incrementCurrentIndex()
            }
            Keys.onUpPressed: {
                if (currentIndex === 0)
                    root.returnToField(field.prevText)
                else
                    decrementCurrentIndex()
            }
        }
    }
}
