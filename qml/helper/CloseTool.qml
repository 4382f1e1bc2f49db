import QtQuick 2.9
import QtQuick.Controls 2.3

// The close tool of every assistant page.
ToolButton {
    objectName: "closeTool"
    text: "\u2715"
    ToolTip.text: qsTr("Close")
    ToolTip.visible: hovered
}
