import QtQuick 2.9
import QtQuick.Controls 2.3
import KelvraStyle 1.0
import "../../globals"

// A busy indicator that runs while it is visible.
BusyIndicator {
    id: root
    property int size: 40
    width: size
    height: size
    implicitWidth: size
    implicitHeight: size
    running: visible
    function applyPalette() {
        if (!Platform.mac && KelvraStyle.style === "Fusion" && KelvraStyle.theme === "dark")
            palette.text = "gray"
    }
    KelvraStyle.onThemeChanged: applyPalette()
    Component.onCompleted: applyPalette()
}
