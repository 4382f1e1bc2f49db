import QtQuick 2.9
import QtQuick.Controls 2.3

// The base of every page: activation signals, focus on show, delayed calls.
Page {
    id: page

    property var pageStack: StackView.view
    property bool hideTitleBar: false
    readonly property bool isActivePage: pageStack !== null && pageStack !== undefined && pageStack.currentItem === page
    property Item focusedControl: focusEater
    property bool freshActivation: true
    readonly property alias focusEater: focusEater

    signal pageActivated(bool fresh)
    signal pageDeactivated()
    signal backPressed()

    property var pendingCall: null

    function delay(delayTime, cb) {
        pendingCall = cb
        delayTimer.interval = delayTime
        delayTimer.restart()
    }

    function didShow() {
        if (focusedControl && !focusedControl.activeFocus && isActivePage
                && !(gUIState.mainVisible && gUIState.editVisible))
            focusedControl.forceActiveFocus()
        const fresh = freshActivation
        freshActivation = false
        pageActivated(fresh)
    }

    function willHide() { pageDeactivated() }

    StackView.onActivated: delay(0, didShow)
    StackView.onDeactivating: delay(0, willHide)

    FocusEater {
        id: focusEater
        width: 0
        height: 0
        activeFocusOnTab: true
    }

    Timer {
        id: delayTimer
        repeat: false
        onTriggered: {
            const cb = page.pendingCall
            page.pendingCall = null
            if (cb)
                cb()
        }
    }
}
