import "qrc:/qml/stubs"

StubPage { objectName: "SettingsPage"; stubName: "SettingsPage" }
