import QtQuick 2.12

// A QR symbol of a QRCodeModel, cell by cell: black when "filled", else white.
Rectangle {
    id: view
    property var qrModel: null
    property real qrSize: 240
    readonly property int modules: qrModel ? qrModel.getQrCodeSize() : 21
    width: qrSize
    height: qrSize
    color: "white"

    GridView {
        id: grid
        objectName: "qrGrid"
        anchors.fill: parent
        interactive: false
        model: view.qrModel
        cellWidth: view.qrSize / view.modules
        cellHeight: cellWidth
        delegate: Rectangle {
            width: grid.cellWidth
            height: grid.cellHeight
            color: filled ? "black" : "white"
            border.color: "transparent"
        }
    }
}
