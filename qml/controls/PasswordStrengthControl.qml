import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import KelvraStyle 1.0
import "../globals"

// A five-step strength bar; strengthValue -1 means no estimate.
ProgressBar {
    id: root

    property string strengthText: ""
    property int strengthValue: -1
    property int margins: 10
    property alias color: fill.color

    readonly property var barColors: ({ 1: "#E30601", 2: "#FF4D00", 3: "#FF8800", 4: "#76B52F", 5: "#24AA4D" })
    readonly property int radius: KelvraStyle.style === "Universal" ? 0 : 2

    from: 0
    to: 5
    value: strengthValue + 1
    rightPadding: label.visible ? label.width : 0
    Layout.fillWidth: true
    Layout.margins: margins

    onValueChanged: {
        if (barColors[value] !== undefined)
            fill.color = barColors[value]
    }
    Component.onCompleted: valueChanged()

    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 4
        color: "transparent"
        radius: root.radius
        y: (root.height - height) / 2
        width: root.availableWidth
    }

    contentItem: Item {
        implicitWidth: 200
        implicitHeight: 4

        Rectangle {
            id: fill
            width: root.visualPosition * parent.width
            height: parent.height
            radius: root.radius
        }
    }

    Label {
        id: label
        text: root.strengthText
        visible: text !== ""
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        leftPadding: 6
        color: BaseLabel.color
    }
}
