import "qrc:/qml/stubs"

StubPage { objectName: "ExportPopUpPage"; stubName: "ExportPopUpPage" }
