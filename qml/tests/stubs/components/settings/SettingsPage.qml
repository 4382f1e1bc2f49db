import "qrc:/qml/stubs"

StubPage {
    objectName: "SettingsPage"
    stubName: "SettingsPage"
    property string openSetting: ""
    signal pagePushed(string name)
    signal dismissed()
}
