import QtQuick 2.12
import QtQuick.Controls 2.3

// The key file the primary vault keeps for a vault, drawn as a QR symbol so
// that another device can read it. The page owns the model it is given.
Page {
    id: page
    objectName: "VaultKeyFilePage"
    title: qsTr("Vault Keyfile")

    property string vaultUUID: "primary"
    // The side of one module in pixels.
    property int size: 5
    property int qrsize: 45
    property var keyfileModel: null

    Component.onCompleted: {
        keyfileModel = gVaultModel.getKeyfileData(vaultUUID)
        if (keyfileModel)
            qrsize = keyfileModel.getQrCodeSize()
    }

    Label {
        objectName: "noKeyfileText"
        anchors.centerIn: parent
        visible: !page.keyfileModel
        text: qsTr("This vault has no key file to show.")
    }
    QrCodeView {
        objectName: "keyfileSymbol"
        visible: !!page.keyfileModel
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -100
        qrModel: page.keyfileModel
        qrSize: page.qrsize * page.size
    }
}
