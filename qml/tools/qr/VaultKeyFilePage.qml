import QtQuick 2.12
import QtQuick.Controls 2.3
import "../../controls"

// The key file the primary vault keeps for a vault, drawn as a QR symbol so
// that another device can read it. Without a key file the page says so.
KelvraPage {
    id: page
    objectName: "VaultKeyFilePage"
    title: qsTr("Vault Keyfile")

    property string vaultUUID: "primary"
    // The side of one module in pixels.
    property int size: 5
    property int qrsize: 45
    property var keyfileModel: null
    readonly property alias symbol: symbol

    function goBack() {
        backPressed()
        if (pageStack && pageStack.depth > 1)
            pageStack.pop()
    }

    Component.onCompleted: {
        keyfileModel = gVaultModel.getKeyfileData(vaultUUID)
        if (keyfileModel)
            qrsize = keyfileModel.getQrCodeSize()
    }

    Keys.onEscapePressed: goBack()

    header: Titlebar {
        objectName: "titlebar"
        title: page.title
        onBackPressed: page.goBack()
    }

    Label {
        objectName: "noKeyfileText"
        anchors.centerIn: parent
        visible: !page.keyfileModel
        text: qsTr("This vault has no key file to show.")
    }

    QrCodeView {
        id: symbol
        objectName: "keyfileSymbol"
        visible: !!page.keyfileModel
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -100
        enabled: false
        qrModel: page.keyfileModel
        qrSize: page.qrsize * page.size
    }
}
