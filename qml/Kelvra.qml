import QtQuick 2.12
import QtQuick.Window 2.12
import QtQuick.Controls 2.12
import KelvraStyle 1.0

// The root screen in its least form: one window with the product's name.
ApplicationWindow {
    id: mainWindow
    objectName: "mainWindow"
    visible: true
    width: 880
    height: 600
    title: cBranding.appName

    Label {
        anchors.centerIn: parent
        text: cBranding.appName + " " + cVersionInfo.appVersion
        font.pixelSize: 24
        color: KelvraStyle.theme === "dark" ? "white" : "black"
    }
}
