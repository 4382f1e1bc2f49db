import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0
import "../../controls"
import "../../globals"
import "../../globals/links.js" as LinkText

// The compromised-password check of the active vault above the "pwned" list:
// what the last check found, its progress while it runs, and the buttons that
// start, continue, retry or stop it.
ColumnLayout {
    id: root
    objectName: "pwnedHeader"

    property string status: "noPasswordPresent"
    property string label: ""
    property string message: ""
    property string continueText: qsTr("Check Now")
    property bool continueVisible: false
    property bool recheckVisible: false
    property bool progressVisible: false
    property string progressText: ""
    property string countText: ""
    property real progress: 0
    readonly property alias handler: handler
    readonly property alias confirm: confirm
    readonly property bool inPwned: gSidebarModel.selectedType === KelvraEnum.SidebarSelection_Audit
                                   && gSidebarModel.selectedUUID === "pwned"
    readonly property bool runningHere: checkRunsHere()
    // Read afresh: a handler of the vault switch can run before the binding above has caught up.
    function checkRunsHere() { return handler.running && handler.checkingVaultUUID === gVaultModel.activeVaultUUID }
    readonly property string serviceDomain: handler.handlerUsed === "VOLPRAX" ? "volprax.com" : "haveibeenpwned.com"
    readonly property string compromisedText: qsTr("These accounts use compromised, unsafe passwords. They should be changed immediately.")
    readonly property string noneFoundText: qsTr("None of your passwords is found in any known leaked databases.")

    // Whether the header has anything to say; the list header above follows it.
    readonly property bool shown: inPwned && status !== "noPasswordPresent"
    visible: shown
    spacing: 6

    // One row of the state table: what the header shows in `name`.
    function show(name, counts) {
        status = name
        const c = counts || {}
        const shows = {
            "noPasswordPresent": [ "", "", "", false, false ],
            "forFirstTimeUser": [ qsTr("Check compromised passwords"),
                                  qsTr("Kelvra will securely check if any of your password has been exposed in any data breach."),
                                  qsTr("Continue"), true, false ],
            "allArePwned": [ qsTr("Compromised"), compromisedText, "", false, false ],
            "noPwnedCountPresent": [ "", noneFoundText, "", false, true ],
            "pwnedFound": [ qsTr("Compromised"), compromisedText, "", false, true ],
            "checkRemaining": [ "", c.toCheck === 1 ? qsTr("%1 password to be checked.").arg(c.toCheck)
                                                    : qsTr("%1 passwords to be checked.").arg(c.toCheck),
                                qsTr("Check Now"), true, true ],
            "waitingToStart": [ "", "", "", false, false ],
            "running": [ "", "", "", false, false ],
            "stopping": [ "", qsTr("Stopping…"), "", false, false ],
            "finished": [ qsTr("Compromised"), c.pwned > 0 ? compromisedText : noneFoundText, "", false, false ]
        }
        const row = shows[name]
        label = row[0]
        message = row[1]
        if (row[2] !== "")
            continueText = row[2]
        continueVisible = row[3]
        recheckVisible = row[4]
        progressVisible = name === "waitingToStart" || name === "running"
        if (name === "waitingToStart") {
            progressText = qsTr("Checking…")
            countText = ""
            progress = 0
        } else if (name === "running") {
            progressText = qsTr("Checking your passwords…")
            countText = "%1/%2".arg(c.checked).arg(c.total)
            progress = c.total > 0 ? c.checked / c.total : 0
        }
    }

    function refreshStatus() {
        if (checkRunsHere())
            return
        const last = handler.getLastPwnedStatus(gVaultModel.activeVaultUUID)
        const total = last.totalCount || 0
        const pwned = last.pwnedCount || 0
        const toCheck = last.toCheckCount || 0
        if (total === 0)
            show("noPasswordPresent")
        else if (!last.isCheckedOnce)
            show("forFirstTimeUser")
        else if (total === pwned)
            show("allArePwned")
        else if (toCheck === 0)
            show(pwned === 0 ? "noPwnedCountPresent" : "pwnedFound")
        else
            show("checkRemaining", { toCheck: toCheck })
    }

    function reevaluate() {
        if (inPwned)
            refreshStatus()
    }

    function ask(name, title, text, accept, reject, checkbox, action) {
        confirm.objectName = name
        confirm.titleText = title
        confirm.messageText = text
        confirm.acceptButtonText = accept
        confirm.rejectButtonText = reject
        confirm.checkboxText = checkbox
        confirm.acceptAction = action
        confirm.rejectAction = null
        confirm.open()
    }

    function begin(scanAll) {
        show("waitingToStart")
        handler.checkQueuedPwnedPasswords(gVaultModel.activeVaultUUID, scanAll)
    }

    function handlePwnedClick(scanAll) {
        handler.setCheckAll(true)
        if (handler.running) {
            const checking = handler.checkingVaultUUID
            const text = checking === "all"
                    ? qsTr("Currently, the passwords of all vaults are being checked. Do you want to stop the process and check the passwords of this vault?")
                    : qsTr("Currently, the passwords of vault– %1 are being checked. Do you want to stop the process and check the passwords of this vault?").arg(gVaultModel.getVaultNameForUUID(checking))
            ask("pwnedBusyWarning", qsTr("Warning"), text, qsTr("Continue"), qsTr("Cancel"), "",
                function () { root.begin(scanAll) })
            return
        }
        begin(scanAll)
        handler.setErrorOccurred(false)
    }

    // With the notice wanted, the user agrees first; a tick keeps it away next time.
    function askSafeOperation(checkAll) {
        if (!cPreferences.showInternetDialog) {
            handlePwnedClick(checkAll)
            return
        }
        ask("safeOperation", qsTr("Safe operation"),
            qsTr("Kelvra will securely connect to %1 to check the items in this vault for compromised passwords.").arg(serviceDomain),
            qsTr("Continue"), qsTr("Cancel"), qsTr("Do not show again"),
            function (checked) {
                if (checked)
                    cPreferences.showInternetDialog = false
                startTimer.checkAll = checkAll
                startTimer.start()
            })
    }

    // A check of another vault still running is stopped only once the user agrees
    // (handlePwnedClick asks); one of this vault runs on.
    function recheckAll() {
        if (!checkRunsHere())
            askSafeOperation(true)
    }

    function continueCheck() {
        if (continueText === qsTr("Retry")) {
            show("waitingToStart")
            handler.retry()
        } else if (!checkRunsHere()) {
            askSafeOperation(false)
        }
    }

    function stopCheck() {
        handler.stop()
        show("stopping")
    }

    function showError() {
        ask("unableToConnect", qsTr("Unable to connect"), qsTr("Please check your internet connection and try again."),
            qsTr("Retry"), qsTr("Cancel"), "", function () {
                root.show("waitingToStart")
                handler.retry()
            })
        confirm.rejectAction = function () { root.refreshStatus() }
        show("waitingToStart")
    }

    function forActiveVault() { return handler.checkingVaultUUID === gVaultModel.activeVaultUUID }

    Component.onCompleted: reevaluate()

    PwnedHandler {
        id: handler
        onErrorOccurredChanged: if (errorOccurred && root.forActiveVault()) root.showError()
        onCheckPwnedPasswordPartial: {
            if (!root.forActiveVault())
                return
            if (resultObject.error)
                root.showError()
            else
                root.show("running", { checked: handler.currentChecked, total: handler.currentTotal })
        }
        onCheckPwnedPasswordPartialFinished: {
            if (!root.forActiveVault())
                return
            if (resultObject.error) {
                root.showError()
                return
            }
            const last = handler.getLastPwnedStatus(gVaultModel.activeVaultUUID)
            root.show("finished", { pwned: last.pwnedCount || 0 })
        }
        onCheckPwnedPasswordPartialStopped: if (root.forActiveVault()) root.refreshStatus()
        onRefreshUI: root.reevaluate()
    }
    Connections {
        target: gSidebarModel
        function onSelectedUUIDChanged() { root.reevaluate() }
    }
    Connections {
        target: gVaultModel
        function onActiveVaultUUIDChanged() { root.reevaluate() }
    }
    Timer {
        id: startTimer
        property bool checkAll: false
        interval: 100
        onTriggered: root.handlePwnedClick(checkAll)
    }

    Label {
        objectName: "pwnedLabel"
        text: root.label
        visible: text !== ""
        font.bold: true
        Layout.fillWidth: true
    }
    Label {
        objectName: "pwnedMessage"
        text: root.message
        visible: text !== "" && !root.progressVisible
        wrapMode: Text.Wrap
        onLinkActivated: {
            if (!gUtilityWorker.openUrl(link))
                LinkText.tellUnopened(link)
        }
        Layout.fillWidth: true
    }
    ColumnLayout {
        objectName: "pwnedProgress"
        visible: root.progressVisible
        Layout.fillWidth: true
        RowLayout {
            Label { objectName: "progressText"; text: root.progressText; Layout.fillWidth: true }
            Label { objectName: "progressCount"; text: root.countText }
        }
        Rectangle {
            Layout.fillWidth: true
            height: 4
            radius: 2
            color: "#20000000"
            Rectangle {
                objectName: "progressBar"
                height: parent.height
                radius: 2
                color: Theme.hyperlinkColor
                width: parent.width * root.progress
                Behavior on width { NumberAnimation { duration: 600 } }
            }
        }
    }
    RowLayout {
        Button {
            objectName: "stopButton"
            text: qsTr("Stop")
            visible: root.runningHere
            onClicked: root.stopCheck()
        }
        Button {
            objectName: "continueButton"
            text: root.continueText
            visible: root.continueVisible
            onClicked: root.continueCheck()
        }
        Button {
            objectName: "recheckButton"
            text: qsTr("Re-check All")
            visible: root.recheckVisible
            onClicked: root.recheckAll()
        }
    }

    ConfirmPopup {
        id: confirm
        property var acceptAction: null
        property var rejectAction: null
        parent: Overlay.overlay
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? (parent.height - height) / 2 : 0
        width: 360
        onAccepted: {
            const action = acceptAction
            close()
            if (action)
                action(checked)
        }
        onRejected: if (rejectAction) rejectAction()
    }
}
