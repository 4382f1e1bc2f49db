import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import KelvraStyle 1.0
import "../../globals"
import "../../globals/fontawesome.js" as FontAwesome
import ".."

// A settings row with an optional icon and a mark at the right.
ItemDelegate {
    id: root

    property bool firstItem: false
    property bool lastItem: true
    property bool showAux: true
    property bool showInUniversal: false
    property int margins: 10
    property int iconSize: 18
    property string iconText: ""
    property string iconSource: ""
    property string iconMask: "round"
    property string auxSource: FontAwesome.tool.next
    property color dividerColor: BaseLabel.color

    readonly property bool showIcon: iconText !== "" || iconSource !== ""
    readonly property bool showDividers: showInUniversal || KelvraStyle.style !== "Universal"

    Layout.fillWidth: true
    focus: true
    leftPadding: showIcon ? iconArea.width + 2 * margins : margins
    font.pointSize: BaseLabel.font.pointSize

    Item {
        id: iconArea
        width: 24
        height: 24
        x: root.margins
        anchors.verticalCenter: parent.verticalCenter
        visible: root.showIcon
        FontImage {
            anchors.centerIn: parent
            visible: root.iconText !== ""
            iconText: root.iconText
            iconSize: root.iconSize
            iconColor: root.dividerColor
        }
        MaskedImage {
            anchors.fill: parent
            visible: root.iconText === "" && root.iconSource !== ""
            imageSource: root.iconSource
            masktype: root.iconMask
        }
    }

    FontImage {
        objectName: "auxMark"
        anchors.right: parent.right
        anchors.rightMargin: root.margins
        anchors.verticalCenter: parent.verticalCenter
        iconText: root.auxSource
        iconSize: 12
        opacity: 0.4
        iconColor: root.dividerColor
        visible: root.showAux
    }

    Rectangle {
        objectName: "topDivider"
        anchors.top: parent.top
        width: parent.width
        height: 1
        opacity: 0.1
        color: root.dividerColor
        visible: root.firstItem && root.showDividers
    }
    Rectangle {
        objectName: "bottomDivider"
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        opacity: 0.1
        color: root.dividerColor
        visible: root.lastItem && root.showDividers
    }
}
