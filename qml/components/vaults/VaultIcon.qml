import QtQuick 2.9
import QtQuick.Controls 2.3
import "../../globals"
import "../../controls"

// A vault's round picture with its sync state: 1 while syncing (the progress
// picture plays over it), 2 after a sync problem (the frame blinks).
Item {
    id: root

    property string vaultImageSource: ""
    property int vaultImageSize: 30
    property int syncState: 0
    readonly property SystemPalette systemColors: SystemPalette { colorGroup: SystemPalette.Active }
    readonly property alias frame: frame
    readonly property alias progress: progress
    readonly property alias picture: picture

    implicitWidth: vaultImageSize
    implicitHeight: vaultImageSize

    MaskedImage {
        id: picture
        objectName: "vaultPicture"
        anchors.fill: parent
        visible: root.vaultImageSource !== ""
        masktype: "round"
        imageSource: root.vaultImageSource
    }
    Rectangle {
        id: frame
        objectName: "vaultIconFrame"
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border.width: 1
        border.color: root.systemColors.text

        SequentialAnimation on border.color {
            id: blink
            running: root.syncState === 2
            paused: running && root.syncState !== 2
            loops: 4
            ColorAnimation { from: Theme.errorColor; to: "white"; duration: 500 }
            ColorAnimation { from: "white"; to: "orange"; duration: 500 }
            ColorAnimation { from: "orange"; to: Theme.errorColor; duration: 500 }
        }
    }
    AnimatedImage {
        id: progress
        objectName: "syncProgress"
        anchors.fill: parent
        visible: root.syncState === 1
        playing: visible
        source: visible ? "qrc:/images/vault/sync-progress.gif" : ""
    }
    onSyncStateChanged: {
        if (syncState !== 2)
            frame.border.color = systemColors.text
    }
}
