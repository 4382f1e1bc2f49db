import QtQuick 2.9
import QtQuick.Controls.Universal 2.2
import KelvraStyle 1.0

// A box beside a point with a caret pointing at it.
PopupBase {
    id: popover

    property real showCaretAtX: 300
    property real showCaretAtY: 300
    property bool attachRight: true
    property bool showCaretRect: true
    property bool showCaretRectOnTop: false
    default property alias contents: contentArea.data
    readonly property alias box: box

    overlayOpacity: 0.05

    onCloseRequested: dismiss()

    readonly property color boxColor: KelvraStyle.style === "Fusion" ? bgColor : Universal.background

    function boxX() {
        if (showCaretRectOnTop)
            return showCaretAtX - box.width + 24
        return attachRight ? showCaretAtX + 16 : showCaretAtX - box.width - 16
    }

    function boxY() {
        if (showCaretRectOnTop)
            return showCaretAtY + 16
        let y = showCaretAtY - box.height / 2
        if (y < 5)
            y = 5
        if (y + box.height > height - 5)
            y = height - box.height - 5
        return y
    }

    function caretY() {
        return Math.min(Math.max(showCaretAtY - 8, 21), height - 37)
    }

    Rectangle {
        id: box
        objectName: "popoverBox"
        x: popover.boxX()
        y: popover.boxY()
        width: contentArea.width + 32
        height: contentArea.height + 32
        border.width: 1
        border.color: popover.borderColor
        radius: popover.borderRadius
        color: popover.boxColor

        MouseArea {
            anchors.fill: parent
            onWheel: wheel.accepted = true
        }

        Item {
            id: contentArea
            x: 16
            y: 16
            width: childrenRect.width
            height: childrenRect.height
        }
    }

    Rectangle {
        id: sideCaret
        objectName: "sideCaret"
        width: 16
        height: 16
        rotation: popover.attachRight ? 45 : 225
        x: (popover.attachRight ? box.x : box.x + box.width) - width / 2
        y: popover.caretY()
        color: popover.borderColor
        visible: popover.showCaretAtY !== 0 && popover.showCaretRect && !popover.showCaretRectOnTop
        Rectangle {
            anchors.fill: parent
            anchors.margins: 1
            color: popover.boxColor
        }
    }

    Rectangle {
        id: topCaret
        objectName: "topCaret"
        width: 16
        height: 16
        rotation: 135
        x: box.x + box.width - 24 - width / 2
        y: box.y - height / 2
        color: popover.borderColor
        visible: popover.showCaretRectOnTop && !sideCaret.visible
        Rectangle {
            anchors.fill: parent
            anchors.margins: 1
            color: popover.boxColor
        }
    }
}
