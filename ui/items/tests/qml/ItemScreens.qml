import QtQuick 2.9
import QtQuick.Layouts 1.3
import "../../../../qml/items"

// The item page beside the item editor, as the screen test drives them.
Rectangle {
    width: 1100
    height: 780
    color: "white"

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
