import QtQuick 2.9
import QtQuick.Controls 2.3
import "../../globals"

// A tab of the settings window's tab bar: an icon over a title.
TabButton {
    id: root

    property string iconSource: ""
    property alias tabButtonTitle: titleLabel.text
    property int iconSize: 32
    property color iconColor: checked ? systemColors.highlight : BaseLabel.color
    property bool isActive: checked

    signal tabButtonClicked()

    readonly property SystemPalette systemColors: SystemPalette { colorGroup: SystemPalette.Active }

    width: visible ? 50 : 0
    height: 55
    anchors.bottom: parent ? parent.bottom : undefined
    hoverEnabled: true

    onCheckedChanged: {
        if (checked)
            tabButtonClicked()
    }

    ToolTip.delay: 1000
    ToolTip.visible: hovered && titleLabel.truncated
    ToolTip.text: titleLabel.text

    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: 4
            opacity: 0.1
            color: BaseLabel.color
            visible: root.checked
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: root.iconColor
            visible: root.checked
        }
    }

    contentItem: Column {
        Item {
            width: root.width
            height: 36
            Image {
                anchors.centerIn: parent
                source: root.iconSource !== "" ? "image://fonticon/" + root.iconSource + ";" + root.iconColor : ""
                sourceSize.width: root.iconSize
                sourceSize.height: root.iconSize
                opacity: root.isActive ? 1 : 0.7
            }
        }
        Item {
            width: root.width
            height: 20
            Label {
                id: titleLabel
                anchors.fill: parent
                opacity: 0.7
                color: root.iconColor
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                font.pointSize: 8
            }
        }
    }
}
