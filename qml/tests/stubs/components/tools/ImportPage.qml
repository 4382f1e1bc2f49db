import "qrc:/qml/stubs"

StubPage { objectName: "ImportPage"; stubName: "ImportPage" }
