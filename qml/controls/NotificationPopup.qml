import QtQuick 2.9
import QtQuick.Controls 2.3
import KelvraStyle 1.0
import "../globals"

// A toast: a short text shown for one second.
Popup {
    id: popup

    property string title: ""
    // It goes by itself: a popup that Escape could close would hold back the window's
    // shortcuts, such as a second copy key, while it shows.
    closePolicy: Popup.NoAutoClose
    property alias color: label.color

    background: Rectangle {
        color: "black"
        radius: 24
        opacity: KelvraStyle.theme === "light" ? 0.7 : 0.8
        border.width: 1
        border.color: BaseLabel.color
    }

    contentItem: Label {
        id: label
        text: popup.title
        color: Theme.textcolor
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        horizontalAlignment: Text.AlignHCenter
        width: popup.availableWidth
    }

    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1 } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0 } }

    onOpened: {
        gUIState.activePopup = popup
        closeTimer.start()
    }
    onAboutToShow: {
        gUIState.activePopup = popup
        closeTimer.start()
    }
    onClosed: {
        if (gUIState.activePopup === popup)
            gUIState.activePopup = null
        closeTimer.stop()
    }

    Timer {
        id: closeTimer
        interval: 1000
        onTriggered: popup.close()
    }
}
