import QtQuick 2.12
import QtQuick.Controls 2.3

// The main window's page stack with the unlock page pushed over the main page.
Item {
    id: root
    width: 800
    height: 600
    readonly property alias pageStack: gPageStack

    StackView {
        id: gPageStack
        anchors.fill: parent
        initialItem: Rectangle {
            objectName: "mainPage"
            color: "#ECEFF1"
            Label {
                anchors.centerIn: parent
                text: "Main page"
                font.pixelSize: 24
            }
        }
    }

    Component.onCompleted: gPageStack.push(Qt.createComponent("qrc:/qml/components/login/LoginPage.qml"))
}
