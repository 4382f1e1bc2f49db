import QtQuick 2.9
import QtQuick.Controls 2.3

// A button that keyboard users press with Return: it looks pressed while the
// key is down and clicks on release.
Button {
    id: root

    property bool isPressed: false

    focus: true

    Keys.onReturnPressed: {
        root.checkable = true
        root.checked = true
        root.isPressed = true
    }
    Keys.onReleased: {
        if (!root.isPressed || (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter))
            return
        root.checked = false
        root.checkable = false
        root.isPressed = false
        event.accepted = true
        root.clicked()
    }
}
