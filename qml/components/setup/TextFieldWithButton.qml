import QtQuick 2.9
import QtQuick.Controls 2.3

// A text field with a button at its right edge.
TextField {
    id: field

    property string buttonSource: "\u2715"

    signal buttonClicked()

    rightPadding: button.width + 4

    ToolButton {
        id: button
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: field.buttonSource
        onClicked: field.buttonClicked()
    }
}
