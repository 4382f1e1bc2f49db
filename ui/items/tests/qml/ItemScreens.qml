import QtQuick 2.9
import QtQuick.Layouts 1.3
import "../../../../qml/globals"
import "../../../../qml/items"
import "../../../../qml/tests"

// The item page beside the item editor, as the screen test drives them.
Rectangle {
    width: 1100
    height: 780
    color: "white"

    // What the main stack and the window give the pages: the pushes go below the pages here.
    StandInRootItem { id: gRootItem; anchors.fill: parent }
    StandInActions { id: gActions }
    UIState { id: gUIState }

    RowLayout {
        anchors.fill: parent
        spacing: 0
        ItemDetailPage {
            objectName: "detailPage"
            Layout.preferredWidth: 480
            Layout.fillHeight: true
        }
        ItemEditPage {
            objectName: "editPage"
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
    }
}
