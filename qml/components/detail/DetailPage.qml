import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import ".."

// The selected item as a page of its own in the narrow window: its detail, or
// its editor; Back leaves the editor first, then returns to the list.
Page {
    id: page
    objectName: "DetailPage"

    property alias editing: pane.editing
    readonly property alias pane: pane

    signal hideDetail()

    function goBack() {
        if (pane.editing)
            pane.requestLeave()
        else
            hideDetail()
    }

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "detailBackButton"
                text: "\u2039 " + qsTr("Back")
                onClicked: page.goBack()
            }
            Label {
                textFormat: Text.PlainText
                text: gDetailModel.showingItem ? gDetailModel.itemTitle : ""
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
    }

    RightSidePane {
        id: pane
        anchors.fill: parent
        focus: true
    }

    Keys.onBackPressed: goBack()
    Keys.onEscapePressed: goBack()
}
