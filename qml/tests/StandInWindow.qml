import QtQuick.Controls 2.3

// The main window, as the Qt Quick menu items take their palette from it.
ApplicationWindow {
    readonly property string standsFor: "Kelvra.qml#mainWindow"
    visible: false
}
