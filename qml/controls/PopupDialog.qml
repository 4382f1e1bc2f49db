import QtQuick 2.9
import QtQuick.Controls.Universal 2.2
import KelvraStyle 1.0

// A box centred in the page.
PopupBase {
    id: dialog

    property int contentPadding: 32
    property int contentX: contentPadding / 2
    property int contentY: contentPadding / 2
    property int toolbarHeight: topToPage ? 0 : 60
    default property alias contents: contentArea.data
    readonly property alias box: box

    overlayOpacity: 0.2

    onCloseRequested: dismiss()

    Rectangle {
        id: box
        objectName: "dialogBox"
        x: (dialog.width - width) / 2
        y: Math.max(0, (dialog.height - height) / 2)
        width: contentArea.width + dialog.contentPadding
        height: contentArea.height + dialog.contentPadding
        border.width: 1
        border.color: dialog.borderColor
        radius: dialog.borderRadius
        color: KelvraStyle.style === "Fusion" ? dialog.bgColor : dialog.Universal.background

        MouseArea {
            anchors.fill: parent
            onWheel: wheel.accepted = true
        }

        Item {
            id: contentArea
            x: dialog.contentX
            y: dialog.contentY
            width: childrenRect.width
            height: childrenRect.height
        }
    }
}
