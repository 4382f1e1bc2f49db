import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import "../../globals"

// A settings row with a switch.
SwitchDelegate {
    id: root

    property bool firstItem: false
    property bool lastItem: true
    property int margins: 10
    property color dividerColor: BaseLabel.color

    Layout.fillWidth: true
    padding: margins

    Rectangle {
        anchors.top: parent.top
        width: parent.width
        height: 1
        opacity: 0.1
        color: root.dividerColor
        visible: root.firstItem
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        opacity: 0.1
        color: root.dividerColor
        visible: root.lastItem
    }
}
