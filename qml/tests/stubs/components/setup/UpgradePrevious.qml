import "qrc:/qml/stubs"

StubPage {
    objectName: "UpgradePrevious"
    stubName: "UpgradePrevious"
    signal result(bool success)
}
