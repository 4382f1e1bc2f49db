import QtQuick 2.9
import KelvraStyle 1.0

// A side panel sliding in from the window's edge.
PopupBase {
    id: edge

    property real visibleWidth: 0
    property real showCaretAtY: 0
    property bool attachRight: true
    default property alias contents: panel.data
    readonly property alias panel: panel

    readonly property bool mobile: cDeviceInfo.mode === "mobile"
    readonly property real panelWidth: mobile ? width : (visibleWidth === 0 ? 400 : visibleWidth)
    readonly property real shownX: attachRight ? width - panelWidth : 0
    readonly property real hiddenX: attachRight ? width : -panelWidth
    property bool closing: false

    overlayOpacity: 0.15

    onCloseRequested: {
        if (closing)
            return
        closing = true
        slideIn.stop()
        slideOut.from = panel.x
        slideOut.start()
    }

    Component.onCompleted: {
        panel.x = hiddenX
        slideIn.from = hiddenX
        slideIn.start()
    }

    NumberAnimation {
        id: slideIn
        target: panel
        property: "x"
        to: edge.shownX
        duration: 400
        easing.type: Easing.InOutQuad
        // Afterwards the panel follows the page's width.
        onStopped: {
            if (!edge.closing)
                panel.x = Qt.binding(function () { return edge.shownX })
        }
    }

    NumberAnimation {
        id: slideOut
        target: panel
        property: "x"
        to: edge.hiddenX
        duration: 200
        easing.type: Easing.InOutQuad
        onStopped: edge.dismiss()
    }

    Rectangle {
        id: innerEdge
        width: 1
        height: edge.height
        x: edge.attachRight ? panel.x - 1 : panel.x + panel.width
        z: KelvraStyle.style === "Universal" ? -1 : 1
        color: edge.borderColor
        visible: !edge.mobile
    }

    Rectangle {
        id: panel
        objectName: "edgePanel"
        width: edge.panelWidth
        height: edge.height
        color: edge.bgColor
        clip: true

        MouseArea {
            anchors.fill: parent
            onWheel: wheel.accepted = true
        }
    }

    Rectangle {
        width: 16
        height: 16
        rotation: edge.attachRight ? 45 : 225
        x: (edge.attachRight ? panel.x : panel.x + panel.width) - width / 2
        y: edge.showCaretAtY - 8
        color: edge.borderColor
        visible: edge.showCaretAtY !== 0 && !edge.mobile
        Rectangle {
            anchors.fill: parent
            anchors.margins: 1
            color: edge.bgColor
        }
    }
}
