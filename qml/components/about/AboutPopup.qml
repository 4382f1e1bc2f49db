import QtQuick 2.9
import QtQuick.Controls 2.3
import "../../controls"

// The side panel with the About page and its licence page.
EdgePopup {
    id: popup

    property bool pushed: false
    readonly property alias stack: pageStack

    onPageActivated: {
        if (pushed)
            return
        pushed = true
        pageStack.push(aboutPage)
    }
    onPageDeactivated: gUIState.aboutVisible = false

    Connections {
        target: gUIState
        function onLockedChanged() {
            if (gUIState.locked)
                popup.dismiss()
        }
    }
    Connections {
        target: cMainWindow
        function onHideAllPopupsBeforeClosing() { popup.dismiss() }
    }
    Component.onDestruction: gUIState.aboutVisible = false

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
        id: aboutPage
        AboutPage { onBackPressed: popup.closeRequested() }
    }
}
