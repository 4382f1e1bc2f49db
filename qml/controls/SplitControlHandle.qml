import QtQuick 2.9
import QtQuick.Controls.Universal 2.2
import KelvraStyle 1.0

// The split handle between the main window's columns: a tool-bar piece on top
// and a vertical line below it.
Rectangle {
    id: root

    readonly property bool universal: KelvraStyle.style === "Universal"

    color: "transparent"
    width: universal ? 2 : 1

    function setColors() {
        if (universal)
            line.color = root.Universal.theme === Universal.Dark ? "#333" : "#ddd"
        else
            line.color = KelvraStyle.theme === "dark" ? "#555" : "#a9a9a9"
    }

    Universal.theme: KelvraStyle.theme === "dark" ? Universal.Dark : Universal.Light
    KelvraStyle.onThemeChanged: setColors()
    Component.onCompleted: setColors()

    TopToolBar {
        id: bar
        width: root.width
        anchors.top: parent.top
        separatorVisible: true
    }

    Rectangle {
        id: line
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: root.width
    }
}
