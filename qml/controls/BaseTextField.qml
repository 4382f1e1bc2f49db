import QtQuick 2.9
import QtQuick.Controls 2.3
import "../actions/menubuilder.js" as MenuBuilder

// A text field with the program's own copy, cut and paste handling and
// context menu.
TextField {
    id: field

    property var contextMenu: null
    property bool removeLeadingWhitespaces: false
    property int selectStart: 0
    property int selectEnd: 0
    property int curPos: 0
    property bool allowCopy: true
    property bool allowCut: true
    property bool allowPaste: true
    property bool isForHelper: false
    readonly property alias copyAction: copyAction
    readonly property alias cutAction: cutAction
    readonly property alias pasteAction: pasteAction
    readonly property alias menuArea: menuArea

    signal pasteTriggered()

    selectByMouse: true

    function handleCopyAction() { gClipboardManager.copyTextToClipboard(selectedText) }

    function cutTextFromField() { remove(selectionStart, selectionEnd) }

    function handleCutAction() {
        const text = selectedText
        cutTextFromField()
        gClipboardManager.copyTextToClipboard(text)
        if (contextMenu)
            contextMenu.closeMenu()
    }

    function handlePasteAction() {
        paste()
        pasteTriggered()
    }

    function selectText() {
        selectStart = selectionStart
        selectEnd = selectionEnd
        curPos = cursorPosition
    }

    function removeSelection() {
        select(0, 0)
        curPos = cursorPosition
    }

    function stripLeadingBlanks() {
        let n = 0
        while (n < text.length && text.charAt(n) === " ")
            ++n
        if (n === 0)
            return false
        const cursor = cursorPosition
        text = text.substring(n)
        cursorPosition = Math.max(0, Math.min(text.length, cursor))
        return true
    }

    onTextChanged: {
        if (removeLeadingWhitespaces)
            stripLeadingBlanks()
    }

    Keys.onPressed: {
        if (event.modifiers !== Qt.ControlModifier)
            return
        if (event.key === Qt.Key_C) {
            event.accepted = true
            handleCopyAction()
        } else if (event.key === Qt.Key_X) {
            event.accepted = true
            handleCutAction()
        }
    }

    Action {
        id: copyAction
        text: qsTr("Copy")
        shortcut: "Ctrl+C"
        enabled: field.selectedText !== ""
        onTriggered: field.handleCopyAction()
    }
    Action {
        id: cutAction
        text: qsTr("Cut")
        shortcut: "Ctrl+X"
        enabled: field.selectedText !== ""
        onTriggered: field.handleCutAction()
    }
    Action {
        id: pasteAction
        text: qsTr("Paste")
        shortcut: "Ctrl+V"
        onTriggered: field.handlePasteAction()
    }

    // Beside the mouse area, not in it: an item with a handler is given every button.
    TouchMenuHandler {
        onMenuRequested: {
            menuArea.addMenuItems()
            menuArea.handleRightClick({ x: x, y: y })
        }
    }

    MouseArea {
        id: menuArea
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        hoverEnabled: true
        cursorShape: Qt.IBeamCursor

        function noneAllowed() { return !field.allowCopy && !field.allowCut && !field.allowPaste }

        function addMenuItems() {
            if (noneAllowed())
                return
            if (field.contextMenu)
                field.contextMenu.destroy()
            field.contextMenu = MenuBuilder.getMenuTemplate(field, field.isForHelper)
            if (field.allowCut)
                field.contextMenu.addAction(cutAction, false)
            if (field.allowCopy)
                field.contextMenu.addAction(copyAction, false)
            if (field.allowPaste)
                field.contextMenu.addAction(pasteAction, false)
        }

        function handleRightClick(mouse) {
            if (noneAllowed())
                return
            field.selectText()
            pasteAction.enabled = gClipboardManager.getcurrentTextOnClipboard() !== ""
            if (!cDeviceInfo.showNativeMenus) {
                field.contextMenu.x = mouse.x
                field.contextMenu.y = mouse.y
                field.contextMenu.open()
            } else {
                field.contextMenu.popup(field, mouse.x, mouse.y)
            }
            field.cursorPosition = field.curPos
            field.select(field.selectStart, field.selectEnd)
        }

        onClicked: {
            addMenuItems()
            handleRightClick(mouse)
        }
        Component.onCompleted: addMenuItems()
    }
}
