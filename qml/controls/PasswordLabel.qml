import QtQuick 2.9
import QtQuick.Controls 2.3
import KelvraStyle 1.0
import "../globals"

// A secret drawn one character per label, so the whole plain text never sits
// in one QML string; or a fixed row of mask characters.
Flow {
    id: root

    property var secureText: null
    property bool masked: false
    property string maskChar: "•"
    property int maskLength: 8
    property color textColor: BaseLabel.color
    property bool setColors: false

    readonly property int secretLength: secureText ? secureText.length : 0

    function characterColor(ch) {
        const dark = KelvraStyle.theme === "dark"
        if (ch.trim() !== "" && isFinite(Number(ch)))
            return dark ? "#928BB2" : "#37A362"
        const upper = ch.toUpperCase(), lower = ch.toLowerCase()
        if (upper === ch && lower !== ch)
            return dark ? "#E46C43" : "#BF1C20"
        if (upper !== ch && lower === ch)
            return BaseLabel.color
        return dark ? "#14AAD1" : "#1E3CA6"
    }

    function colorOf(label) {
        if (!setColors || masked)
            return textColor
        return characterColor(label.text)
    }

    onMaskedChanged: {
        characters.model = 0
        characters.model = Qt.binding(function () { return root.masked ? root.maskLength : root.secretLength })
    }

    Repeater {
        id: characters
        model: root.masked ? root.maskLength : root.secretLength

        Label {
            id: character
            text: root.masked ? root.maskChar : (root.secureText ? root.secureText.at(index) : "")
            font.family: KelvraStyle.monofont
            font.pointSize: BaseLabel.font.pointSize
            Component.onCompleted: color = root.colorOf(character)
            KelvraStyle.onThemeChanged: color = root.colorOf(character)
        }
    }
}
