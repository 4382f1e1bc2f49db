import QtQuick 2.9
import QtQuick.Controls.Universal 2.2
import KelvraStyle 1.0
import "../globals"

// Colours of the dark side panels, per style and theme.
Rectangle {
    id: root

    property color textColor
    property color sectionColor
    property color sectionSeparatorColor
    property color highlightColor
    property color highlightedTextColor
    property bool flatToolButtons: true

    readonly property SystemPalette systemColors: SystemPalette { colorGroup: SystemPalette.Active }

    color: "transparent"

    function setColors() {
        const dark = KelvraStyle.theme === "dark"
        if (KelvraStyle.style === "Fusion") {
            textColor = dark ? "#B2B9C2" : systemColors.text
            highlightColor = dark ? "#3f3f3f" : "#DADADA"
            highlightedTextColor = dark ? "#D8D8D8" : "#3E3E3E"
            sectionColor = dark ? "#fff" : "#555"
            sectionSeparatorColor = dark ? Qt.lighter(systemColors.light) : Qt.darker(systemColors.light)
            color = "transparent"
        } else {
            textColor = dark ? "#B2B9C2" : "#666666"
            highlightColor = dark ? "#1f1f23" : "#E6E6E6"
            highlightedTextColor = dark ? "#D8D8D8" : "#3E3E3E"
            sectionColor = dark ? "#fff" : Theme.bgColorLight
            sectionSeparatorColor = dark ? Qt.darker(textColor) : Qt.lighter(textColor)
            color = dark ? "#121214" : "#F3F3F3"
        }
        flatToolButtons = true
    }

    KelvraStyle.onThemeChanged: setColors()
    Component.onCompleted: setColors()
}
