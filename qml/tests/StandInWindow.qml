import QtQuick.Controls 2.3

// The main window, as the Qt Quick menu items take their palette from it and the main
// stack sets its title.
ApplicationWindow {
    readonly property string standsFor: "Kelvra.qml#mainWindow"
    property string windowTitle: qsTr("Kelvra")
    title: windowTitle
    visible: false
}
