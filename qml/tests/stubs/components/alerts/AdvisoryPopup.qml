import "qrc:/qml/stubs"

StubPage { objectName: "AdvisoryPopup"; stubName: "AdvisoryPopup" }
