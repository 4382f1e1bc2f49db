import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0
import "../globals"
import "../globals/fontawesome.js" as FontAwesome

// A password field: the typed password lives in its validator, the field
// hands out only the protected form, and copying decrypts only on the way to
// the clipboard.
BaseTextField {
    id: field

    property bool pwVisibleOnLaunch: false
    property bool showEyeButton: true
    property color buttonColor: field.color
    property alias pwdValidator: validator
    readonly property alias eyeButton: eyeButton
    readonly property bool passwordShown: validator.passwordVisible

    signal eyeButtonClicked(bool show)

    selectByMouse: false
    echoMode: TextInput.Password
    validator: validator
    Layout.fillWidth: true
    rightPadding: eyeButton.visible ? eyeButton.width : leftPadding

    function takeFieldText() {
        crypto.setText(field.text)
        validator.setData(crypto.data)
        crypto.setText("")
    }

    function passwordVisibility(show) {
        if (show) {
            eyeButton.iconText = FontAwesome.tool.hide
            validator.passwordVisible = true
            field.echoMode = TextInput.Normal
            field.text = validator.getTextInString()
            eyeButtonClicked(true)
        } else {
            takeFieldText()
            eyeButton.iconText = FontAwesome.tool.show
            validator.passwordVisible = false
            field.echoMode = TextInput.Password
            // The shown password leaves the field's text and its undo history.
            field.text = validator.standIns()
            eyeButtonClicked(false)
            field.cursorPosition = field.text.length
        }
    }

    function hide() {
        eyeButton.checked = false
        passwordVisibility(false)
    }

    function getValueText() {
        if (validator.passwordVisible)
            takeFieldText()
        return validator.getEncPassword()
    }

    function handleCopyAction() {
        copyClipboardHelper.data = getValueText()
        gClipboardManager.copyTextToClipboard(copyClipboardHelper.text)
        copyClipboardHelper.setText("")
    }

    function handleCutAction() {
        const whole = getValueText()
        validator.expectRemoval()
        cutTextFromField()
        copyClipboardHelper.data = whole
        gClipboardManager.copyTextToClipboard(copyClipboardHelper.text)
        copyClipboardHelper.setText("")
        if (contextMenu)
            contextMenu.closeMenu()
    }

    function handlePasteAction() {
        validator.expectPaste()
        paste()
        pasteTriggered()
    }

    onSelectedTextChanged: validator.selectedAll = selectedText.length === text.length && text.length > 0
    onCursorPositionChanged: {
        if (!validator.passwordVisible && cursorPosition !== text.length)
            cursorPosition = text.length
    }

    Component.onCompleted: {
        if (pwVisibleOnLaunch)
            passwordVisibility(true)
    }

    SecureText { id: crypto }
    SecureText { id: copyClipboardHelper }

    PasswordValidator {
        id: validator
        field: field
        onResetSelectedAll: selectedAll = false
    }

    FontButton {
        id: eyeButton
        objectName: "eyeButton"
        checkable: true
        checked: field.pwVisibleOnLaunch
        visible: field.showEyeButton
        width: 40
        height: field.height
        anchors.right: parent.right
        iconText: FontAwesome.tool.show
        color: field.buttonColor
        noborder: false
        onClicked: field.passwordVisibility(checked)
    }
}
