import QtQuick 2.9
import QtQuick.Controls 2.3
import "../../globals"
import "../../globals/fontawesome.js" as FontAwesome
import ".."

// The error mark of a text field: fades out when the field loses focus but
// keeps its tool tip.
Item {
    id: root

    property string iconColor: ""
    property string message: ""
    property alias source: button.iconText
    readonly property alias button: button

    signal hideButton(bool hide)

    width: height

    onMessageChanged: button.tooltipText = message
    onHideButton: {
        if (hide) {
            fadeTimer.start()
        } else {
            fadeTimer.stop()
            button.opacity = 0.85
        }
    }

    FontButton {
        id: button
        anchors.centerIn: parent
        iconText: FontAwesome.tool.error
        color: root.iconColor !== "" ? root.iconColor : Theme.errorColor
        hoverEnabled: true
        Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
    }

    Timer {
        id: fadeTimer
        interval: 500
        onTriggered: button.opacity = 0.01
    }
}
