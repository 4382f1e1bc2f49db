import "qrc:/qml/stubs"

StubPage {
    objectName: "DetailPage"
    stubName: "DetailPage"
    signal hideDetail()
}
