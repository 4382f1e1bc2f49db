import QtQuick 2.9
import KelvraStyle 1.0
import "../globals"

// An icon image from the "fonticon" provider, optionally clickable.
Rectangle {
    id: root

    property string iconText: ""
    property color iconColor: Theme.textcolor
    property int iconSize: KelvraStyle.style === "Universal" ? 16 : 14
    property bool clickable: false

    signal clicked(var mouse)

    color: "transparent"
    implicitWidth: iconSize
    implicitHeight: iconSize

    Image {
        anchors.centerIn: parent
        source: root.iconText !== "" ? "image://fonticon/" + root.iconText + ";" + root.iconColor : ""
        sourceSize.width: root.iconSize
        sourceSize.height: root.iconSize
        width: root.iconSize
        height: root.iconSize
    }

    MouseArea {
        anchors.fill: parent
        enabled: root.clickable
        visible: root.clickable
        onClicked: root.clicked(mouse)
    }
}
