import "qrc:/qml/stubs"

StubPage { objectName: "FirstSetupPage"; stubName: "FirstSetupPage" }
