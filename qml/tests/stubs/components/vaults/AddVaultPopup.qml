import "qrc:/qml/stubs"

StubPage { objectName: "AddVaultPopup"; stubName: "AddVaultPopup" }
