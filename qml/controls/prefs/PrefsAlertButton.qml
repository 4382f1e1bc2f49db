import QtQuick 2.9
import QtQuick.Controls 2.3

// A white outlined button inside an alert box.
Button {
    id: root

    opacity: !enabled || pressed ? 0.3 : 1

    contentItem: Label {
        text: root.text
        color: "white"
        font: root.font
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        implicitWidth: root.contentItem.implicitWidth + 20
        implicitHeight: root.contentItem.implicitHeight + 6
        color: "transparent"
        border.color: "white"
        radius: 3
    }
}
