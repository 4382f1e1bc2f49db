import QtQuick 2.9
import "../../../../qml/components"
import "../../../../qml/globals"
import "../../../../qml/tests"

// The main page's detail pane, as the program hosts it.
Rectangle {
    width: 700
    height: 780
    color: "white"

    // What the main window and its main stack give the pane.
    UIState { id: gUIState }
    StandInRootItem { id: gRootItem; anchors.fill: parent }
    StandInActions { id: gActions }

    RightSidePane {
        anchors.fill: parent
    }
}
