import QtQuick 2.9
import QtQuick.Controls 2.3
import "../actions/menubuilder.js" as MenuBuilder

// A text area with the program's own copy, cut and paste handling and
// context menu.
TextArea {
    id: area

    property var contextMenu: null
    property int selectStart: 0
    property int selectEnd: 0
    property int curPos: 0
    property bool allowCopy: true
    property bool allowCut: true
    property bool allowPaste: true
    readonly property alias pasteAction: pasteAction

    signal textCopied()

    selectByMouse: true

    function handleCopyAction() {
        textCopied()
        gClipboardManager.copyTextToClipboard(selectedText)
    }

    function handleCutAction() {
        const text = selectedText
        remove(selectionStart, selectionEnd)
        gClipboardManager.copyTextToClipboard(text)
        if (contextMenu)
            contextMenu.closeMenu()
    }

    function selectText() {
        selectStart = selectionStart
        selectEnd = selectionEnd
        curPos = cursorPosition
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
        enabled: area.selectedText !== ""
        onTriggered: area.handleCopyAction()
    }
    Action {
        id: cutAction
        text: qsTr("Cut")
        shortcut: "Ctrl+X"
        enabled: area.selectedText !== ""
        onTriggered: area.handleCutAction()
    }
    Action {
        id: pasteAction
        text: qsTr("Paste")
        shortcut: "Ctrl+V"
        onTriggered: area.paste()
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

        function noneAllowed() { return !area.allowCopy && !area.allowCut && !area.allowPaste }

        function addMenuItems() {
            if (noneAllowed())
                return
            if (area.contextMenu)
                area.contextMenu.destroy()
            area.contextMenu = MenuBuilder.getMenuTemplate(area)
            if (area.allowCut)
                area.contextMenu.addAction(cutAction, false)
            if (area.allowCopy)
                area.contextMenu.addAction(copyAction, false)
            if (area.allowPaste)
                area.contextMenu.addAction(pasteAction, false)
        }

        function handleRightClick(mouse) {
            if (noneAllowed())
                return
            area.selectText()
            pasteAction.enabled = gClipboardManager.getcurrentTextOnClipboard() !== ""
            if (!cDeviceInfo.showNativeMenus) {
                area.contextMenu.x = mouse.x
                area.contextMenu.y = mouse.y
                area.contextMenu.open()
            } else {
                area.contextMenu.popup(area, mouse.x, mouse.y)
            }
            area.cursorPosition = area.curPos
            area.select(area.selectStart, area.selectEnd)
        }

        onClicked: {
            addMenuItems()
            handleRightClick(mouse)
        }
        Component.onCompleted: addMenuItems()
    }
}
