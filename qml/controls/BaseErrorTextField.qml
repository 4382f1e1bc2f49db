import QtQuick 2.9
import QtQuick.Controls 2.3
import "prefs"
import "../globals"
import "../globals/fontawesome.js" as FontAwesome

// A text field that shows a validation error as a mark at its right edge.
TextField {
    id: field

    property bool removeLeadingWhitespaces: false
    property int pressedKey: Qt.Key_unknown
    property bool isError: false
    readonly property alias errorIcon: errorIcon

    signal error(string errorMessage)

    selectByMouse: true

    onError: {
        isError = true
        errorIcon.message = errorMessage
    }
    onTextEdited: isError = false
    onTextChanged: {
        if (!removeLeadingWhitespaces)
            return
        let n = 0
        while (n < text.length && text.charAt(n) === " ")
            ++n
        if (n > 0)
            text = text.substring(n)
    }
    onActiveFocusChanged: errorIcon.hideButton(!activeFocus)
    Keys.onPressed: {
        pressedKey = event.key
        event.accepted = false
    }

    PrefsNotifyButton {
        id: errorIcon
        anchors.left: parent.right
        anchors.leftMargin: 6
        height: field.height
        source: FontAwesome.tool.error
        iconColor: Theme.errorColor
        visible: field.isError
    }
}
