import QtQuick 2.9
import QtQuick.Controls 2.3
import KelvraStyle 1.0
import "../globals"

// A filled button with an optional image and a label.
Button {
    id: root

    property string iconText: ""
    property string labelText: ""
    property color labelColor: Theme.textcolor
    property color backgroundColor: Theme.bgcolor
    property alias backgroundOpacity: bg.opacity

    readonly property bool universal: KelvraStyle.style === "Universal"

    opacity: enabled ? 1 : 0.8

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 15
            Image {
                source: root.iconText
                visible: root.iconText !== ""
                anchors.verticalCenter: parent.verticalCenter
            }
            Label {
                text: root.labelText
                color: root.labelColor
                font.weight: Font.Medium
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                width: Math.min(implicitWidth, root.availableWidth)
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    background: Rectangle {
        id: bg
        implicitWidth: 100
        implicitHeight: root.universal ? 32 : 24
        radius: root.universal ? 0 : 3
        color: root.pressed ? Qt.lighter(root.backgroundColor) : root.backgroundColor
    }
}
