import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Controls.Universal 2.2
import KelvraStyle 1.0

// The base of every dialog, side panel and popover: a page pushed over the
// current screen whose background is a dimming overlay.
KelvraPage {
    id: popup

    property bool settingsWindowPopup: false
    property bool topToPage: false
    property bool dismissOutsideClick: true
    property bool dismissOnEscape: true
    property Item firstResponder: null
    property color overlayBgColor: "black"
    property real overlayOpacity: 0.15
    property color bgColor: "white"
    property color borderColor: "transparent"
    property real borderRadius: 4

    signal closeRequested()

    focus: true
    // The control that took focus at creation keeps it when the popup shows.
    focusedControl: firstResponder !== null ? firstResponder : focusEater

    function dismiss() {
        const stack = settingsWindowPopup ? pageStack : gPageStack
        // Only while on top: a second close request must not pop the page beneath.
        if (stack && stack.depth > 1 && stack.currentItem === popup)
            stack.pop()
    }

    function dismissAndReplace(page, args) { gPageStack.replace(page, args) }

    function setPaletteColors() {
        if (KelvraStyle.style === "Fusion") {
            overlayBgColor = systemColors.windowText
            bgColor = systemColors.window
            borderColor = systemColors.mid
        } else {
            overlayBgColor = popup.Universal.foreground
            bgColor = popup.Universal.background
            borderColor = systemColors.mid
            borderRadius = 0
        }
    }

    readonly property SystemPalette systemColors: SystemPalette { colorGroup: SystemPalette.Active }

    KelvraStyle.onThemeChanged: setPaletteColors()
    Keys.onEscapePressed: {
        if (dismissOnEscape)
            closeRequested()
    }

    Component.onCompleted: {
        if (firstResponder)
            firstResponder.forceActiveFocus()
        setPaletteColors()
    }

    background: Rectangle {
        color: popup.overlayBgColor
        opacity: popup.overlayOpacity

        MouseArea {
            anchors.fill: parent
            onClicked: {
                if (popup.dismissOutsideClick)
                    popup.closeRequested()
            }
            onWheel: wheel.accepted = true
        }
    }
}
