import QtQuick 2.9
import QtQuick.Controls 2.3
import "../../controls"
import ".."

// The selected item in the narrow layout, where the list fills the window: its
// page or its editor over the list, with a back action to the list.
KelvraPage {
    id: page
    objectName: "DetailPage"

    readonly property alias pane: pane

    signal hideDetail()

    header: Titlebar {
        objectName: "titlebar"
        title: qsTr("Item")
        onBackPressed: page.goBack()
    }

    function goBack() {
        gUIState.detailVisible = false
        hideDetail()
    }

    Keys.onEscapePressed: goBack()

    RightSidePane {
        id: pane
        anchors.fill: parent
    }
}
