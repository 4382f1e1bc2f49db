import QtQuick 2.9
import QtQuick.Controls 2.3
import "../../controls"

// A vault's key file as a QR code; without a key file the grid stays empty.
KelvraPage {
    id: page
    objectName: "VaultKeyFilePage"

    property string vaultUUID: "primary"
    property int size: 5
    property int qrsize: 45
    property var qrModel: null
    readonly property alias grid: grid

    function goBack() {
        backPressed()
        if (pageStack && pageStack.depth > 1)
            pageStack.pop()
    }

    Component.onCompleted: {
        qrModel = gVaultModel.getKeyfileData(vaultUUID)
        if (qrModel)
            qrsize = qrModel.getQrCodeSize()
    }

    Keys.onEscapePressed: goBack()

    header: Titlebar {
        objectName: "titlebar"
        title: qsTr("Vault Keyfile")
        onBackPressed: page.goBack()
    }

    Grid {
        id: grid
        objectName: "qrGrid"
        columns: page.qrsize
        width: page.qrsize * page.size
        height: page.qrsize * page.size
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -100
        enabled: false
        Repeater {
            model: page.qrModel
            Rectangle {
                width: page.size
                height: page.size
                color: model.filled ? "black" : "white"
            }
        }
    }
}
