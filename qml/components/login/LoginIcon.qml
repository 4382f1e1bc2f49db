import QtQuick 2.12
import "../../controls"
import "../../globals"

// The round icon above an unlock screen's field; red while an error shows.
Rectangle {
    id: circle

    property string iconText: ""
    property bool error: false

    implicitWidth: 72
    implicitHeight: 72
    radius: width / 2
    color: Theme.loginCircleOpacity
    border.width: 2
    border.color: error ? Theme.loginErrorColor : Theme.whiteHalfOpaque

    FontImage {
        objectName: "icon"
        anchors.centerIn: parent
        iconText: circle.iconText
        iconSize: 36
        iconColor: circle.error ? Theme.loginErrorColor : Theme.textcolor
    }
}
