import QtQuick 2.9
import QtQuick.Controls 2.3
import KelvraStyle 1.0
import "../globals"

// A plain icon button; the icon is an SVG recoloured by the "fonticon" provider.
Button {
    id: root

    property string iconText: ""
    property color color: BaseLabel.color
    property int size: KelvraStyle.style === "Universal" ? 16 : 14
    property bool noborder: true
    property string tooltipText: ""

    focusPolicy: Qt.NoFocus
    implicitWidth: size
    implicitHeight: size
    padding: 0
    hoverEnabled: tooltipText !== ""

    ToolTip.visible: hoverEnabled && hovered
    ToolTip.text: tooltipText

    contentItem: Image {
        source: root.iconText !== "" ? "image://fonticon/" + root.iconText + ";" + root.color : ""
        sourceSize.width: root.size
        sourceSize.height: root.size
        width: root.size
        height: root.size
        fillMode: Image.PreserveAspectFit
        opacity: root.pressed ? 0.6 : 1
    }

    background: Rectangle {
        color: "transparent"
        visible: !root.noborder || Platform.mac
        implicitWidth: root.size
        implicitHeight: root.size
    }
}
