import QtQuick 2.9

// Replaces the platform's wheel scrolling of a flickable: three lines of 20
// pixels per wheel step.
MouseArea {
    id: root

    property Flickable flickable: parent

    z: -1
    anchors.fill: parent
    acceptedButtons: Qt.NoButton

    function newContentY(angleDeltaY, pixelDeltaY) {
        const f = flickable
        if (f.contentHeight < f.height || (angleDeltaY === 0 && pixelDeltaY === 0))
            return f.contentY
        const distance = angleDeltaY !== 0 ? angleDeltaY / 8 / 15 * 3 * 20 : pixelDeltaY
        if (distance === 0)
            return f.contentY
        const top = f.originY - f.topMargin
        const bottom = f.contentHeight + f.bottomMargin + f.originY - f.height
        return Math.max(top, Math.min(bottom, f.contentY - distance))
    }

    onWheel: {
        flickable.cancelFlick()
        flickable.contentY = newContentY(wheel.angleDelta.y, wheel.pixelDelta.y)
        settleTimer.restart()
    }

    Timer {
        id: settleTimer
        interval: 500
        onTriggered: root.flickable.cancelFlick()
    }
}
