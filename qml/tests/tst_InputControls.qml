import QtQuick 2.9
import QtQuick.Controls 2.3
import QtTest 1.2
import Kelvra 1.0
import "qrc:/qml/controls"
import "qrc:/qml/globals"
import "qrc:/qml/stubs/stubcipher.js" as Cipher

TestCase {
    id: testCase
    visible: true
    name: "InputControls"
    when: windowShown
    width: 600
    height: 600

    UIState { id: gUIState }
    StandInRootItem { id: gRootItem; anchors.fill: parent }

    Component { id: secureComponent; SecureField { width: 300 } }
    Component { id: fieldComponent; BaseTextField { width: 300 } }
    Component { id: searchComponent; SearchBox { width: 300 } }
    Component { id: errorFieldComponent; BaseErrorTextField { width: 300 } }

    function typeText(text) {
        for (let i = 0; i < text.length; ++i)
            keyClick(text.charAt(i))
    }

    function typedSecureField(secret) {
        const field = createTemporaryObject(secureComponent, testCase)
        field.forceActiveFocus()
        typeText(secret)
        return field
    }

    function test_typedPasswordNeverSitsInTheFieldText() {
        const field = typedSecureField("hunter2")
        compare(field.text.length, 7)
        verify(field.text.indexOf("hunter") < 0)
        const value = field.getValueText()
        verify(value.indexOf("hunter") < 0)
        compare(Cipher.decode(value), "hunter2")
        keyClick(Qt.Key_Backspace)
        compare(Cipher.decode(field.getValueText()), "hunter")
    }

    function test_showAndHideKeepTheValue() {
        const field = typedSecureField("s3cr3t")
        const hidden = field.getValueText()
        field.eyeButton.toggle()
        field.eyeButton.clicked()
        compare(field.echoMode, TextInput.Normal)
        compare(field.text, "s3cr3t")
        compare(field.getValueText(), hidden)
        field.eyeButton.toggle()
        field.eyeButton.clicked()
        compare(field.echoMode, TextInput.Password)
        compare(Cipher.decode(field.getValueText()), "s3cr3t")
        typeText("!")
        compare(Cipher.decode(field.getValueText()), "s3cr3t!")
        verify(field.text.indexOf("s3cr3t") < 0)
    }

    function test_editWhileShownReachesTheValue() {
        const field = typedSecureField("abc")
        field.passwordVisibility(true)
        typeText("d")
        compare(Cipher.decode(field.getValueText()), "abcd")
        field.hide()
        compare(field.echoMode, TextInput.Password)
        compare(Cipher.decode(field.getValueText()), "abcd")
    }

    function test_copyTakesTheWholePassword() {
        const field = typedSecureField("correct horse")
        field.select(0, 3)
        keyClick(Qt.Key_C, Qt.ControlModifier)
        compare(gClipboardManager.lastText, "correct horse")
        gClipboardManager.lastText = ""
        field.handleCopyAction()
        compare(gClipboardManager.lastText, "correct horse")
    }

    function test_cutCopiesThePasswordAsItWas() {
        const field = typedSecureField("pa55word")
        field.passwordVisibility(true)
        field.select(0, 2)
        field.handleCutAction()
        compare(gClipboardManager.lastText, "pa55word")
        compare(Cipher.decode(field.getValueText()), "55word")
    }

    function test_hiddenCursorStaysAtTheEnd() {
        const field = typedSecureField("abcdef")
        field.cursorPosition = 2
        compare(field.cursorPosition, 6)
        field.passwordVisibility(true)
        field.cursorPosition = 2
        compare(field.cursorPosition, 2)
    }

    function test_selectAllMarksTheValidator() {
        const field = typedSecureField("abc")
        field.selectAll()
        verify(field.pwdValidator.selectedAll)
        field.deselect()
        verify(!field.pwdValidator.selectedAll)
    }

    function test_leadingBlanksAreRemoved() {
        const field = createTemporaryObject(fieldComponent, testCase, { removeLeadingWhitespaces: true })
        field.forceActiveFocus()
        typeText("  a")
        compare(field.text, "a")
        field.text = "\tb"
        compare(field.text, "\tb")
    }

    function test_ctrlShiftCIsNotCopy() {
        const field = createTemporaryObject(fieldComponent, testCase)
        field.forceActiveFocus()
        typeText("visible")
        field.selectAll()
        gClipboardManager.lastText = ""
        keyClick(Qt.Key_C, Qt.ControlModifier | Qt.ShiftModifier)
        compare(gClipboardManager.lastText, "")
        keyClick(Qt.Key_C, Qt.ControlModifier)
        compare(gClipboardManager.lastText, "visible")
    }

    function test_rightClickKeepsTheSelection() {
        cDeviceInfo.showNativeMenus = false
        const field = createTemporaryObject(fieldComponent, testCase)
        field.text = "selected text"
        field.select(0, 8)
        gClipboardManager.clipboard = ""
        mouseClick(field, 20, field.height / 2, Qt.RightButton)
        verify(field.contextMenu.opened || field.contextMenu.visible)
        compare(field.selectedText, "selected")
        verify(!field.pasteAction.enabled)
        field.contextMenu.close()
    }

    function test_touchPressAndHoldOpensTheMenu_data() {
        return [ { tag: "touch, Universal theme", theme: 1, touch: true, opens: true },
                 { tag: "touch, Fusion theme", theme: 0, touch: true, opens: false },
                 { tag: "mouse hold", theme: 1, touch: false, opens: false } ]
    }

    function test_touchPressAndHoldOpensTheMenu(row) {
        cDeviceInfo.showNativeMenus = false
        const theme = cPreferences.appTheme
        cPreferences.appTheme = row.theme
        const field = createTemporaryObject(fieldComponent, testCase)
        field.text = "held"
        const y = field.height / 2
        if (row.touch) {
            touchEvent(field).press(0, field, 20, y).commit()
            wait(1200)
            touchEvent(field).release(0, field, 20, y).commit()
        } else {
            // Neither a left click nor a held left button is a menu request.
            mouseClick(field, 20, y)
            mousePress(field, 20, y)
            wait(1200)
            mouseRelease(field, 20, y)
        }
        const opened = field.contextMenu !== null && (field.contextMenu.opened || field.contextMenu.visible)
        cPreferences.appTheme = theme
        compare(opened, row.opens)
        if (opened)
            field.contextMenu.close()
    }

    function test_noMenuWhenNothingIsAllowed() {
        const field = createTemporaryObject(fieldComponent, testCase,
                                            { allowCopy: false, allowCut: false, allowPaste: false })
        compare(field.contextMenu, null)
        mouseClick(field, 20, field.height / 2, Qt.RightButton)
        compare(field.contextMenu, null)
    }

    function test_searchBoxEscape() {
        const box = createTemporaryObject(searchComponent, testCase)
        box.forceActiveFocus()
        typeText("needle")
        keyClick(Qt.Key_Escape)
        compare(box.text, "")
        verify(box.activeFocus)
        gVaultModel.erasedAllData()
        box.text = "again"
        gVaultModel.erasedAllData()
        compare(box.text, "")
    }

    function test_searchBoxCopyAndCutGoThroughTheClipboardManager() {
        const box = createTemporaryObject(searchComponent, testCase)
        box.forceActiveFocus()
        typeText("needle")
        box.selectAll()
        gClipboardManager.lastText = ""
        keyClick(Qt.Key_C, Qt.ControlModifier)
        compare(gClipboardManager.lastText, "needle")
        compare(box.text, "needle")
        box.select(0, 3)
        gClipboardManager.lastText = ""
        keyClick(Qt.Key_X, Qt.ControlModifier)
        compare(gClipboardManager.lastText, "nee")
        compare(box.text, "dle")
        keyClick(Qt.Key_End)
        keyClick(Qt.Key_Backspace)
        compare(box.text, "dl")
    }

    function test_errorFieldShowsAndClearsTheMark() {
        const field = createTemporaryObject(errorFieldComponent, testCase)
        field.error("bad")
        verify(field.isError)
        compare(field.errorIcon.message, "bad")
        field.forceActiveFocus()
        tryCompare(field.errorIcon.button, "opacity", 0.85)
        typeText("x")
        verify(!field.isError)
        compare(field.pressedKey, Qt.Key_X)
    }
}
