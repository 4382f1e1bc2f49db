import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import "../../controls"

// One vault in a row: round picture, name, subtitle and shortcut, each shown
// only when wanted and not empty.
RowLayout {
    id: root

    property int margins: 0
    property int imageSize: 16
    readonly property real textWidth: title.paintedWidth
    property string vaultUUID: ""
    property string vaultIcon: ""
    property string vaultTitle: ""
    property string vaultSubtitle: ""
    property string vaultShortcut: ""
    property bool showIcon: true
    property bool showTitle: true
    property bool showSubtitle: true
    property bool showShortcut: true
    readonly property alias title: title
    readonly property bool titleShown: showTitle && vaultTitle !== ""
    readonly property bool subtitleShown: showSubtitle && vaultSubtitle !== ""

    spacing: 8

    Item { implicitWidth: root.margins; visible: root.margins > 0 }
    MaskedImage {
        objectName: "vaultItemIcon"
        visible: root.showIcon && root.vaultIcon !== ""
        masktype: "round"
        imageSource: root.vaultIcon
        Layout.preferredWidth: root.imageSize
        Layout.preferredHeight: root.imageSize
    }
    ColumnLayout {
        spacing: 0
        visible: root.titleShown || root.subtitleShown
        Layout.fillWidth: true
        Label {
            id: title
            objectName: "vaultItemTitle"
            text: root.vaultTitle
            visible: root.titleShown
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
        Label {
            id: subtitle
            objectName: "vaultItemSubtitle"
            text: root.vaultSubtitle
            visible: root.subtitleShown
            opacity: 0.7
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
    }
    Label {
        objectName: "vaultItemShortcut"
        text: root.vaultShortcut
        visible: root.showShortcut && root.vaultShortcut !== ""
        opacity: 0.7
    }
    Item { implicitWidth: root.margins; visible: root.margins > 0 }
}
