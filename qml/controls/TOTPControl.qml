import QtQuick 2.9
import QtQuick.Controls 2.3
import "../globals"

// The circular countdown around a one-time code. Angles are degrees, 0 at the
// top, growing clockwise.
Item {
    id: root

    property string text: ""
    property int size: 200
    property real arcBegin: 0
    property real arcEnd: 270
    property real arcOffset: 0
    property bool isPie: false
    property bool showBackground: false
    property real lineWidth: 20
    property string colorCircle: "#CC3333"
    property string colorBackground: "#779933"
    property int animationDuration: 200
    property alias beginAnimation: beginBehavior.enabled
    property alias endAnimation: endBehavior.enabled
    readonly property alias canvas: canvas

    width: size
    height: size

    onArcBeginChanged: canvas.requestPaint()
    onArcEndChanged: canvas.requestPaint()
    onIsPieChanged: canvas.requestPaint()
    onShowBackgroundChanged: canvas.requestPaint()
    onLineWidthChanged: canvas.requestPaint()
    onColorCircleChanged: canvas.requestPaint()
    onColorBackgroundChanged: canvas.requestPaint()

    Behavior on arcBegin {
        id: beginBehavior
        NumberAnimation { duration: root.animationDuration; easing.type: Easing.InOutCubic }
    }
    Behavior on arcEnd {
        id: endBehavior
        NumberAnimation { duration: root.animationDuration; easing.type: Easing.InOutCubic }
    }

    // The item turns about its centre; a turn of the context would turn the
    // drawing about the corner and out of the surface.
    Canvas {
        id: canvas
        anchors.fill: parent
        rotation: root.arcOffset - 90
        renderTarget: Canvas.Image
        renderStrategy: Canvas.Immediate

        onPaint: {
            const ctx = getContext("2d")
            const x = width / 2
            const y = height / 2
            const start = Math.PI * root.arcBegin / 180
            const end = Math.PI * root.arcEnd / 180
            ctx.reset()
            ctx.clearRect(0, 0, width, height)
            if (root.isPie) {
                if (root.showBackground) {
                    ctx.beginPath()
                    ctx.fillStyle = root.colorBackground
                    ctx.moveTo(x, y)
                    ctx.arc(x, y, width / 2, 0, Math.PI * 2, false)
                    ctx.fill()
                }
                ctx.beginPath()
                ctx.fillStyle = root.colorCircle
                ctx.moveTo(x, y)
                ctx.arc(x, y, width / 2, start, end, false)
                ctx.lineTo(x, y)
                ctx.fill()
            } else {
                const radius = width / 2 - root.lineWidth / 2
                ctx.lineWidth = root.lineWidth
                if (root.showBackground) {
                    ctx.beginPath()
                    ctx.strokeStyle = root.colorBackground
                    ctx.arc(x, y, radius, 0, Math.PI * 2, false)
                    ctx.stroke()
                }
                ctx.beginPath()
                ctx.strokeStyle = root.colorCircle
                ctx.arc(x, y, radius, start, end, false)
                ctx.stroke()
            }
        }
    }

    Label {
        anchors.centerIn: parent
        text: root.text
        opacity: 0.6
        font.pointSize: BaseLabel.font.pointSize - 3
    }
}
