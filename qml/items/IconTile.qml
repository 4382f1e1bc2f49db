import QtQuick 2.9
import QtQuick.Controls 2.3

// One picture to choose, by the mouse or the keys; its name shows on hovering.
AbstractButton {
    id: tile

    property string image: ""

    implicitWidth: 44
    implicitHeight: 44
    Accessible.name: text
    ToolTip.visible: hovered && text !== ""
    ToolTip.text: text
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    contentItem: Image {
        source: tile.image
        sourceSize: Qt.size(32, 32)
        fillMode: Image.PreserveAspectFit
        horizontalAlignment: Image.AlignHCenter
        verticalAlignment: Image.AlignVCenter
    }
    background: Rectangle {
        radius: 4
        color: "transparent"
        border.width: tile.hovered || tile.visualFocus ? 1 : 0
        border.color: tile.visualFocus ? "#2a82f8" : "#a0a0a0"
    }
}
