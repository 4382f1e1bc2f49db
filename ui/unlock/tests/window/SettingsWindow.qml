import QtQuick 2.12
import QtQuick.Controls 2.3

// The main window's page stack with the settings panel opened on its security page.
Item {
    id: root
    width: 800
    height: 600
    readonly property alias pageStack: gPageStack

    StackView {
        id: gPageStack
        anchors.fill: parent
    }

    Component.onCompleted: gPageStack.push("qrc:/qml/components/settings/SettingsPage.qml", {openSetting: "security"})
}
