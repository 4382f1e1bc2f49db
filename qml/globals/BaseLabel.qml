pragma Singleton
import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Controls.Universal 2.2
import KelvraStyle 1.0

// The reference text colour and size of the program's own controls.
Label {
    id: root
    text: "Tjhg"
    color: systemColors.windowText
    Universal.theme: KelvraStyle.theme === "dark" ? Universal.Dark : Universal.Light

    // Read once per theme change: the system palette changes with the theme.
    function readColor() { root.color = systemColors.windowText }

    property SystemPalette systemColors: SystemPalette { colorGroup: SystemPalette.Active }

    KelvraStyle.onThemeChanged: readColor()
}
