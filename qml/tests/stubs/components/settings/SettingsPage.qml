import QtQuick 2.9
import QtQuick.Controls 2.3
import "qrc:/qml/stubs"

StubPage {
    objectName: "SettingsPage"
    stubName: "SettingsPage"
    property string openSetting: ""
    signal pagePushed(string name)
    signal dismissed()
    // As on the real panel, the page takes the keys once shown and Escape closes it.
    StackView.onActivated: forceActiveFocus()
    Keys.onEscapePressed: dismissed()
}
