import QtQuick 2.9
import QtQuick.Controls 2.3
import KelvraStyle 1.0
import "../globals"

// A coloured badge with the strength word of a score.
Rectangle {
    id: root

    property int score: -1
    property alias label: label

    readonly property bool universal: KelvraStyle.style === "Universal"

    function apply() {
        const table = {
            "-2": [qsTr("Compromised"), Theme.errorColor],
            "0": [qsTr("Very Poor"), Theme.errorColor],
            "1": [qsTr("Weak"), "#FF4D00"],
            "2": [qsTr("Average"), "#FF8800"],
            "3": [qsTr("Good"), "#76B52F"],
            "4": [qsTr("Excellent"), "#24AA4D"]
        }
        const entry = table[String(score)]
        if (!entry)
            return
        label.text = entry[0]
        root.color = entry[1]
    }

    onScoreChanged: apply()
    radius: universal ? 2 : 4
    implicitWidth: label.implicitWidth + 12
    implicitHeight: label.implicitHeight + 4
    color: "transparent"

    Label {
        id: label
        anchors.centerIn: parent
        color: Theme.textcolor
        font.pointSize: BaseLabel.font.pointSize - (root.universal ? 3 : 2)
    }
}
