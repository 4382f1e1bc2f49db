import QtQuick 2.9
import "../../../../qml/globals"
import "../../../../qml/items"
import "../../../../qml/tests"

// The item page alone, with the main stack's root and the window's actions it reaches.
Item {
    StandInRootItem { id: gRootItem; anchors.fill: parent }
    StandInActions { id: gActions }
    UIState { id: gUIState }

    ItemDetailPage {
        objectName: "detailPage"
        anchors.fill: parent
    }
}
