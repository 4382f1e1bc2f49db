import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0
import KelvraStyle 1.0
import "../../globals"

// What an audit group means, above its list: a coloured box with a title and
// an explanation; hidden for groups without one.
Rectangle {
    id: root
    objectName: "alertHeader"

    property string title: ""
    property string subtitle: ""

    readonly property var groups: ({
        "identical": { title: qsTr("Identical"), colour: "#ff9500",
                       subtitle: qsTr("These passwords have been used for multiple items in this vault.") },
        "weak": { title: qsTr("Weak"), colour: "#ff9500",
                  subtitle: qsTr("Passwords for these accounts are not strong enough to be secure.") },
        "expired": { title: qsTr("Expired"), colour: "expire", subtitle: qsTr("These items have been expired.") },
        "twoFA": { title: qsTr("2FA Supported"), colour: "#007aff",
                   subtitle: qsTr("These accounts can be set up for Two-Factor Authentication that provides an extra layer of security.") },
        "expiring-soon": { title: qsTr("Expiring Soon"), colour: "expire",
                           subtitle: qsTr("Passwords for these accounts are expiring soon.") }
    })

    function fill() {
        const group = groups[gSidebarModel.selectedUUID]
        title = group ? group.title : ""
        subtitle = group ? group.subtitle : ""
        color = !group ? "transparent" : (group.colour === "expire" ? Theme.auditExpireColor : group.colour)
    }

    visible: gSidebarModel.selectedType === KelvraEnum.SidebarSelection_Audit && title !== ""
    radius: KelvraStyle.style === "Fusion" ? 5 : 0
    implicitHeight: visible ? content.implicitHeight + 16 : 0

    Component.onCompleted: fill()
    Connections {
        target: gSidebarModel
        function onSelectedUUIDChanged() { root.fill() }
    }

    RowLayout {
        id: content
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 8 }
        spacing: 8
        Label {
            text: "\u26A0"
            color: "white"
            font.pointSize: BaseLabel.font.pointSize + 6
            Layout.alignment: Qt.AlignTop
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                objectName: "alertTitle"
                text: root.title
                color: "white"
                font.bold: true
                Layout.fillWidth: true
            }
            Label {
                objectName: "alertSubtitle"
                text: root.subtitle
                color: "white"
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
    }
}
