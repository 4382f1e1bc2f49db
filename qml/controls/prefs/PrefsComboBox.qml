import QtQuick 2.9
import QtQuick.Controls 2.3
import KelvraStyle 1.0
import "../../globals"

// The combo box of the settings screens.
ComboBox {
    id: root
    function applyPalette() {
        if (Platform.windows && KelvraStyle.style === "Fusion" && KelvraStyle.theme === "dark")
            palette.text = "#ffffff"
    }
    KelvraStyle.onThemeChanged: applyPalette()
    Component.onCompleted: applyPalette()
}
