import "qrc:/qml/stubs"

StubPage { objectName: "SharedItemPopup"; stubName: "SharedItemPopup" }
