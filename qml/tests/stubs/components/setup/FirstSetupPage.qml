import "qrc:/qml/stubs"

StubPage {
    objectName: "FirstSetupPage"
    stubName: "FirstSetupPage"
    signal setupDone(bool success, bool isRestored)
}
