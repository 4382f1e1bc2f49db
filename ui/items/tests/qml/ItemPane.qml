import QtQuick 2.9
import "../../../../qml/components"

// The main page's detail pane, as the program hosts it.
Rectangle {
    width: 700
    height: 780
    color: "white"

    RightSidePane {
        anchors.fill: parent
    }
}
