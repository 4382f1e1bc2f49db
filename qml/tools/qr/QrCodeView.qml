import QtQuick 2.12

// A QR symbol of a QRCodeModel, cell by cell: black when "filled", else white,
// inside a light border of four modules that readers need on any background.
Rectangle {
    id: view
    property var qrModel: null
    // The side of the symbol itself, without its border.
    property real qrSize: 240
    readonly property int modules: qrModel ? qrModel.getQrCodeSize() : 21
    readonly property real quietZone: 4 * grid.cellWidth
    width: qrSize + 2 * quietZone
    height: width
    color: "white"

    GridView {
        id: grid
        objectName: "qrGrid"
        anchors.fill: parent
        anchors.margins: view.quietZone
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
