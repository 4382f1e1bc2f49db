import QtQuick 2.9
import QtQuick.Controls 2.3
import "../../controls"

// The settings page of one vault in a window of its own: the main window
// pushes it onto its page stack, and the vault page's back action closes it.
KelvraPage {
    id: root
    objectName: "VaultPopup"

    property string vaultUUID: ""
    property int setSyncCloudId: -1
    property bool shownOnce: false
    readonly property alias stack: stack
    // Shown, the pop-up gives the keyboard to its page, whose Escape closes it.
    focusedControl: stack.currentItem && stack.currentItem.focusedControl ? stack.currentItem.focusedControl : focusEater

    signal closed()

    function close() {
        if (pageStack && pageStack.currentItem === root)
            pageStack.pop()
        else
            visible = false
        closed()
    }

    function showFirstTime() {
        if (shownOnce || !visible)
            return
        shownOnce = true
        gVaultModel.refresh()
        const vault = stack.push(Qt.resolvedUrl("VaultPage.qml"), { vaultUUID: vaultUUID, setupSyncCloudId: setSyncCloudId })
        if (vault)
            vault.backPressed.connect(function () { if (stack.depth === 1) root.close() })
    }

    onVisibleChanged: showFirstTime()
    Component.onCompleted: showFirstTime()

    StackView {
        id: stack
        objectName: "vaultPopupStack"
        anchors.fill: parent
        pushEnter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200 } }
        pushExit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200 } }
        popEnter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200 } }
        popExit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 100 } }
    }
}
