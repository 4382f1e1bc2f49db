import "qrc:/qml/stubs"

StubPage { objectName: "PrintPopup"; stubName: "PrintPopup" }
