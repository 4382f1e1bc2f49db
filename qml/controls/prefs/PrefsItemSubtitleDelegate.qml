import QtQuick 2.9
import QtQuick.Controls 2.3
import KelvraStyle 1.0
import "../../globals"
import "../../globals/fontawesome.js" as FontAwesome
import ".."

// A settings row with a title, a subtitle and optional icons.
ItemDelegate {
    id: root

    property bool firstItem: false
    property bool showAux: true
    property int margins: 10
    property string iconText: ""
    property string iconSource: ""
    property string iconMask: "round"
    property int iconSize: 24
    property string auxSource: FontAwesome.tool.next
    property bool showCloudIcon: false
    property string cloudIconSource: FontAwesome.miscellaneousicons.nocloud
    property color cloudIconColor: dividerColor
    property string title: ""
    property string subTitle: ""
    property color dividerColor: BaseLabel.color

    readonly property bool showIcon: iconText !== "" || iconSource !== ""
    readonly property bool universal: KelvraStyle.style === "Universal"

    implicitHeight: showIcon ? iconSize + 2 * margins : column.implicitHeight + 2 * margins
    contentItem: Item {}

    Rectangle {
        id: iconArea
        width: root.iconSize
        height: root.iconSize
        radius: root.iconSize
        color: "transparent"
        clip: true
        x: root.margins
        anchors.verticalCenter: parent.verticalCenter
        visible: root.showIcon
        FontImage {
            anchors.centerIn: parent
            visible: root.iconText !== ""
            iconText: root.iconText
            iconSize: 18
            iconColor: root.dividerColor
        }
        MaskedImage {
            anchors.fill: parent
            visible: root.iconText === "" && root.iconSource !== ""
            imageSource: root.iconSource
            masktype: root.iconMask
        }
    }

    Column {
        id: column
        anchors.left: root.showIcon ? iconArea.right : parent.left
        anchors.leftMargin: root.margins
        anchors.right: cloudIcon.visible ? cloudIcon.left : auxMark.left
        anchors.rightMargin: root.margins
        anchors.verticalCenter: parent.verticalCenter
        Label {
            width: parent.width
            text: root.title
            elide: Text.ElideRight
        }
        Label {
            width: parent.width
            text: root.subTitle
            opacity: 0.6
            elide: Text.ElideRight
            font.pointSize: BaseLabel.font.pointSize - 1
            visible: text !== ""
        }
    }

    FontImage {
        id: cloudIcon
        anchors.right: auxMark.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        iconText: root.cloudIconSource
        iconColor: root.cloudIconColor
        opacity: 0.7
        visible: root.showCloudIcon
    }

    FontImage {
        id: auxMark
        anchors.right: parent.right
        anchors.rightMargin: root.margins
        anchors.verticalCenter: parent.verticalCenter
        iconText: root.auxSource
        iconSize: 12
        opacity: 0.2
        iconColor: root.dividerColor
        visible: root.showAux
        width: visible ? implicitWidth : 0
    }

    Rectangle {
        anchors.top: parent.top
        width: parent.width
        height: 1
        opacity: 0.1
        color: root.dividerColor
        visible: root.firstItem && !root.universal
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        opacity: 0.1
        color: root.dividerColor
        visible: !root.universal
    }
}
