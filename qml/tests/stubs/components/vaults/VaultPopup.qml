import "qrc:/qml/stubs"

StubPage { objectName: "VaultPopup"; stubName: "VaultPopup" }
