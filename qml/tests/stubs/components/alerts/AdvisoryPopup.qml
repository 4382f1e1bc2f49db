import "qrc:/qml/stubs"

StubPage {
    objectName: "AdvisoryPopup"
    stubName: "AdvisoryPopup"
    property string pageTitle: ""
    property string brief: ""
    property string description: ""
    property string tag: ""
}
