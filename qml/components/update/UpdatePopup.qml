import QtQuick 2.9
import QtQuick.Controls 2.3
import "../../controls"

// The side panel with the update offer.
EdgePopup {
    id: popup

    property bool checkManually: false
    property string jsonData: ""
    property bool pushed: false

    onPageActivated: {
        if (pushed)
            return
        pushed = true
        pageStack.push(updatePage, checkManually ? { checkManually: true } : { jsonData: jsonData })
    }

    Connections {
        target: cMainWindow
        function onHideAllPopupsBeforeClosing() { popup.dismiss() }
    }

    StackView {
        id: pageStack
        anchors.fill: parent
        clip: true
        pushEnter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200 } }
        pushExit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 1; duration: 200 } }
        popEnter: Transition { NumberAnimation { property: "opacity"; from: 1; to: 1; duration: 200 } }
        popExit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 100 } }
    }

    Component {
        id: updatePage
        UpdateAvailablePage { onBackPressed: popup.dismiss() }
    }
}
