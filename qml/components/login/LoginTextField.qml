import QtQuick 2.12
import QtQuick.Controls 2.3
import QtQuick.Window 2.2
import "../../controls"

// The password and PIN field of the unlock screens: what is typed lives in the
// validator's secure input; a drawn caret blinks only while the field has the
// focus and its window is in front.
SecureField {
    id: field

    property string watermarkText: ""
    property bool caretShown: true
    readonly property bool windowInFront: Window.window !== null && Window.visibility !== Window.Hidden
                                          && (isForHelper || Window.active)

    showEyeButton: false
    horizontalAlignment: TextInput.AlignHCenter
    allowCopy: false
    allowCut: false

    cursorDelegate: Rectangle {
        objectName: "caret"
        width: 2
        color: field.color
        visible: field.activeFocus && field.windowInFront && field.caretShown
    }

    Label {
        objectName: "watermark"
        text: field.watermarkText
        opacity: 0.5
        visible: field.text === ""
        anchors.centerIn: parent
    }

    Timer {
        interval: 500
        repeat: true
        running: field.activeFocus && field.windowInFront
        onTriggered: field.caretShown = !field.caretShown
        onRunningChanged: field.caretShown = true
    }
}
