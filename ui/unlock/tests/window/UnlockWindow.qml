import QtQuick 2.12
import QtQuick.Controls 2.3
import "qrc:/qml/tests"

// The main window's page stack with the unlock page pushed over the main page.
Item {
    id: root
    width: 800
    height: 600

    // The main page, drawn under the stack's empty first page.
    Rectangle {
        objectName: "mainPage"
        anchors.fill: parent
        color: "#ECEFF1"
        Label {
            anchors.centerIn: parent
            text: "Main page"
            font.pixelSize: 24
        }
    }

    StandInRootItem { id: gRootItem; anchors.fill: parent }
    readonly property StackView gPageStack: gRootItem.gPageStack
    readonly property StackView pageStack: gPageStack

    Component.onCompleted: gPageStack.push(Qt.createComponent("qrc:/qml/components/login/LoginPage.qml"))
}
