import QtQuick 2.9
import QtQuick.Controls 2.3

// The application's name; dimmed while the primary vault is not open.
Label {
    objectName: "plainTitlebar"
    property bool vaultOpen: false
    text: cBranding.appName
    font.bold: true
    color: vaultOpen ? palette.windowText : palette.mid
    SystemPalette { id: palette }
}
