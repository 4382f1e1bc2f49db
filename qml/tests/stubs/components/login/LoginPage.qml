import "qrc:/qml/stubs"

StubPage { objectName: "LoginPage"; stubName: "LoginPage" }
