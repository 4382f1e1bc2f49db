import QtQuick 2.9
import "../../globals/links.js" as Links

// The pointing-hand cursor over a link of the label it fills; takes no clicks.
MouseArea {
    anchors.fill: parent
    acceptedButtons: Qt.NoButton
    cursorShape: parent.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
}
