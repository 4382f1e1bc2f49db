import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Window 2.3
import QtTest 1.2
import Kelvra 1.0
import "qrc:/qml/controls"

TestCase {
    id: testCase
    visible: true
    name: "Dialogs"
    when: windowShown
    width: 800
    height: 600

    // The program's main window beside the dialogs: its state is theirs, and
    // locking is its Ctrl+L.
    property var window: null
    readonly property var gUIState: window ? window.uiState : null

    function initTestCase() {
        const component = Qt.createComponent("qrc:/qml/Kelvra.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null)
        verify(window && window.mainStack)
        // Its page stack belongs to the window; the dialogs here go on the test's own.
        window.mainStack.gPageStack.pop(null, StackView.Immediate)
        activateTestWindow()
    }

    function activateTestWindow() {
        testCase.Window.window.requestActivate()
        tryVerify(function () { return testCase.Window.active })
    }

    function cleanupTestCase() { window.destroy() }

    // The autolocker's request locks the vault, as the core does.
    Connections {
        target: cAutolocker
        function onLockCallsChanged() { cPrimaryVault.state = KelvraEnum.VaultState_Locked }
    }

    function lockByShortcut() {
        window.requestActivate()
        tryCompare(window, "active", true)
        keyClick(Qt.Key_L, Qt.ControlModifier)
        tryCompare(gUIState, "locked", true, 1000)
        activateTestWindow()
    }

    StandInRootItem { id: gRootItem; anchors.fill: parent }
    readonly property StackView gPageStack: gRootItem.gPageStack

    Component { id: dialogComponent; ConfirmationDialog {} }
    Component { id: editComponent; EditConfirmationDialog {} }
    Component { id: popupComponent; ConfirmPopup { width: 300 } }
    Component { id: toastComponent; NotificationPopup {} }

    SignalSpy { id: acceptedSpy; signalName: "accepted" }
    SignalSpy { id: rejectedSpy; signalName: "rejected" }
    SignalSpy { id: cancelledSpy; signalName: "cancelled" }

    function init() {
        gPageStack.pop(null, StackView.Immediate)
        cPrimaryVault.state = KelvraEnum.VaultState_Ready
        window.mainStack.gPageStack.pop(null, StackView.Immediate)
        compare(gUIState.locked, false)
        acceptedSpy.clear()
        rejectedSpy.clear()
        cancelledSpy.clear()
    }

    function push(component, properties) {
        const page = gPageStack.push(component, properties || {}, StackView.Immediate)
        acceptedSpy.target = page
        rejectedSpy.target = page
        cancelledSpy.target = component === editComponent ? page : null
        return page
    }

    function child(page, name) { return findChild(page, name) }

    function test_acceptAndRejectDismiss() {
        let dialog = push(dialogComponent, { titleText: "T", messageText: "M" })
        child(dialog, "acceptButton").clicked()
        compare(acceptedSpy.count, 1)
        compare(gPageStack.depth, 1)
        dialog = push(dialogComponent)
        dialog.closeRequested()
        compare(rejectedSpy.count, 1)
        compare(gPageStack.depth, 1)
    }

    function test_clickOutsideKeepsTheDialog() {
        const dialog = push(dialogComponent)
        mouseClick(dialog, 5, 5)
        compare(gPageStack.depth, 2)
        compare(rejectedSpy.count, 0)
        dialog.forceActiveFocus()
        keyClick(Qt.Key_Escape)
        compare(rejectedSpy.count, 1)
        compare(gPageStack.depth, 1)
    }

    function test_oneButtonKeepsTheFocus() {
        const dialog = push(dialogComponent, { rejectButtonText: "" })
        const accept = child(dialog, "acceptButton")
        verify(!child(dialog, "rejectButton").visible)
        tryVerify(function () { return accept.activeFocus })
        compare(accept.KeyNavigation.tab, accept)
    }

    function test_focusOnTheRejectButton() {
        const dialog = push(dialogComponent, { focusOnPositive: false })
        const reject = child(dialog, "rejectButton")
        tryVerify(function () { return reject.activeFocus })
        compare(reject.KeyNavigation.tab, child(dialog, "acceptButton"))
        compare(child(dialog, "acceptButton").KeyNavigation.tab, reject)
        keyClick(Qt.Key_Return)
        compare(rejectedSpy.count, 1)
    }

    function test_progressWithoutDismissal() {
        const dialog = push(dialogComponent, { dismissOnAction: false })
        child(dialog, "acceptButton").clicked()
        compare(acceptedSpy.count, 1)
        compare(gPageStack.depth, 2)
        dialog.showProgress = true
        verify(!child(dialog, "acceptButton").enabled)
    }

    function test_checkboxState() {
        const dialog = push(dialogComponent, { donotShowMessageCheckbox: false })
        compare(dialog.checked, false)
        dialog.donotShowMessageCheckbox = true
        compare(dialog.checkboxText, "Do not show again ")
    }

    function test_mainWindowClosingDismissesSilently() {
        push(dialogComponent)
        cMainWindow.hideAllPopupsBeforeClosing()
        compare(gPageStack.depth, 1)
        compare(acceptedSpy.count + rejectedSpy.count, 0)
        push(editComponent)
        cMainWindow.hideAllPopupsBeforeClosing()
        compare(gPageStack.depth, 1)
        compare(cancelledSpy.count, 1)
    }

    function test_editDialog() {
        let dialog = push(editComponent)
        tryVerify(function () { return child(dialog, "cancelButton").activeFocus })
        keyClick(Qt.Key_Escape)
        compare(cancelledSpy.count, 1)
        compare(rejectedSpy.count, 0)
        compare(gPageStack.depth, 1)
        dialog = push(editComponent)
        dialog.closeRequested()
        compare(rejectedSpy.count, 1)
        dialog = push(editComponent)
        const accept = child(dialog, "acceptButton"), reject = child(dialog, "rejectButton")
        const cancel = child(dialog, "cancelButton")
        compare(accept.KeyNavigation.tab, reject)
        compare(reject.KeyNavigation.tab, cancel)
        compare(cancel.KeyNavigation.tab, accept)
        compare(accept.KeyNavigation.left, cancel)
    }

    function test_confirmPopup_data() {
        return [ { tag: "without check box", checkboxText: "", open: false },
                 { tag: "with check box", checkboxText: "Also delete", open: true } ]
    }

    function test_confirmPopup(row) {
        const popup = createTemporaryObject(popupComponent, testCase, { checkboxText: row.checkboxText })
        const spy = popupAcceptedSpy
        spy.clear()
        spy.target = popup
        popup.open()
        tryCompare(popup, "opened", true)
        compare(gUIState.activePopup, popup)
        findChild(popup, "acceptButton").clicked()
        compare(spy.count, 1)
        compare(spy.signalArguments[0][0], false)
        tryCompare(popup, "visible", row.open)
        if (row.open) {
            lockByShortcut()
            tryCompare(popup, "visible", false)
        }
    }

    TextMetrics { id: literalMetrics }

    // A name such as "<b>x</b>" in the question is shown as typed, not rendered as markup.
    function test_confirmPopupShowsNamesAsTyped() {
        const message = "Delete <b>eBay</b> & <img src='x.png'>?"
        const popup = createTemporaryObject(popupComponent, testCase, { messageText: message, width: 600 })
        popup.open()
        tryCompare(popup, "opened", true)
        const label = findChild(popup, "popupMessage")
        literalMetrics.font = label.font
        literalMetrics.text = message
        compare(label.lineCount, 1)
        fuzzyCompare(label.implicitWidth, literalMetrics.advanceWidth, 2)
    }

    SignalSpy { id: popupAcceptedSpy; signalName: "accepted" }
    SignalSpy { id: popupRejectedSpy; signalName: "rejected" }

    // Opened, the popup takes the keys: Return answers with the accept button, Escape rejects.
    function test_confirmPopupAnsweredFromTheKeyboard_data() {
        return [ { tag: "Return", key: Qt.Key_Return, accepted: 1, rejected: 0 },
                 { tag: "Enter", key: Qt.Key_Enter, accepted: 1, rejected: 0 },
                 { tag: "Escape", key: Qt.Key_Escape, accepted: 0, rejected: 1 } ]
    }

    function test_confirmPopupAnsweredFromTheKeyboard(row) {
        const popup = createTemporaryObject(popupComponent, testCase, { titleText: "Warning" })
        popupAcceptedSpy.clear()
        popupRejectedSpy.clear()
        popupAcceptedSpy.target = popup
        popupRejectedSpy.target = popup
        popup.open()
        tryCompare(popup, "opened", true)
        tryVerify(function () { return findChild(popup, "acceptButton").activeFocus })
        keyClick(row.key)
        compare(popupAcceptedSpy.count, row.accepted)
        compare(popupRejectedSpy.count, row.rejected)
        tryCompare(popup, "visible", false)
    }

    function test_toastClosesOneSecondAfterItOpened() {
        const toast = createTemporaryObject(toastComponent, testCase, { title: "first" })
        toast.open()
        compare(gUIState.activePopup, toast)
        wait(500)
        toast.title = "second"
        toast.open()
        tryCompare(toast, "visible", false, 800)
        compare(gUIState.activePopup, null)
    }

    function test_lockClosesTheToast() {
        const toast = createTemporaryObject(toastComponent, testCase, { title: "x" })
        toast.open()
        lockByShortcut()
        tryCompare(toast, "visible", false, 500)
    }
}
