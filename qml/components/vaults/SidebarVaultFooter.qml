import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3

// The active vault at the foot of the sidebar: its picture with the sync
// state, its name and subtitle.
Item {
    id: root

    property string iconSource: ""
    property string title: ""
    property string subTitle: ""
    property string vaultUUID: ""
    property int margins: 8
    readonly property alias syncState: sync
    readonly property alias icon: icon
    readonly property SystemPalette systemColors: SystemPalette { colorGroup: SystemPalette.Active }

    signal clicked()

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    VaultSyncState {
        id: sync
        vaultUUID: root.vaultUUID
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
    RowLayout {
        id: row
        anchors.fill: parent
        spacing: 8
        Item { implicitWidth: root.margins }
        VaultIcon {
            id: icon
            vaultImageSource: root.iconSource
            syncState: sync.state
        }
        ColumnLayout {
            spacing: 0
            visible: root.title !== "" || root.subTitle !== ""
            Layout.fillWidth: true
            Label {
                objectName: "footerTitle"
                textFormat: Text.PlainText
                text: root.title
                font.bold: true
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Label {
                objectName: "footerSubtitle"
                text: root.subTitle
                visible: text !== ""
                color: root.systemColors.text
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
        Item { implicitWidth: root.margins }
    }
}
