import "qrc:/qml/stubs"

StubPage {
    objectName: "VaultPopup"
    stubName: "VaultPopup"
    property string vaultUUID: ""
    property int setSyncCloudId: -1
    signal closed()
}
