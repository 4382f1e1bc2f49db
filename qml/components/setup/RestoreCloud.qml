import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0
import "../../globals"

// The restore of a vault from a cloud account, a WebDAV server or a Nextcloud account.
SetupPage {
    id: page
    objectName: "RestoreCloud"

    property int remoteID: 2
    property string newVaultName: ""
    readonly property alias restoreHandler: restoreHandler
    property bool finished: false

    signal restored(bool success)

    pageTitle: qsTr("Restore from %1").arg(newVaultName)
    showBack: !finished && !restoreHandler.running

    function dismissable(allowed) {
        const popup = pageStack ? pageStack.parent : null
        if (popup && popup.enableDismissActions && popup.disableDismissActions) {
            if (allowed)
                popup.enableDismissActions()
            else
                popup.disableDismissActions()
        }
    }

    function userInfoResult(json) {
        const result = JSON.parse(json)
        if (result.result !== true)
            return
        restoreHandler.running = true
        if (remoteID === 9) {
            restoreHandler.currentStatus = qsTr("Restoring data from %1…").arg(newVaultName)
            restoreHandler.startRestoreWebDAV(json)
        } else {
            restoreHandler.startRestoreFromNextCloud(json)
        }
    }

    RestoreHandler {
        id: restoreHandler
        onRunningChanged: page.dismissable(!running)
        onRestoreFinished: {
            running = false
            page.finished = true
            page.dismissable(true)
            currentStatus = attachmentAvailable
                    ? qsTr("Your data has been restored successfully and the attachments will automatically download in the background.")
                    : qsTr("Your data has been restored successfully.")
        }
        onStartAuthencator: page.pushAuthenticator({ vaultName: vaultName, isKeyFileRequired: isKeyFileExist,
                                                     cloudName: page.newVaultName })
        onStartVersion5Authenticator: page.pushAuthenticator({ vaultName: vaultName, isV5Restore: true,
                                                               cloudName: page.newVaultName })
    }

    SyncHandler { id: syncHandler }

    // The restore password prompt belongs to the unlock screens; it is taken from there.
    function pushAuthenticator(properties) {
        properties.restoreDirectoryPath = restoreHandler.restoreDirPath
        const prompt = pageStack.push(Qt.resolvedUrl("../login/RestoreAuthenticatorPage.qml"), properties)
        if (!prompt || !prompt.result)
            return
        prompt.result.connect(function (authenticated, resultObject) {
            if (!authenticated) {
                pageStack.pop()
                return
            }
            pageStack.pop(page)
            restoreHandler.handleAuthResult(resultObject)
        })
    }

    Timer {
        interval: 0
        running: true
        onTriggered: {
            if (page.remoteID === 9 || page.remoteID === 13) {
                restoreHandler.remoteID = page.remoteID
                syncHandler.remoteID = page.remoteID
                const form = pageStack.push(Qt.resolvedUrl(page.remoteID === 9 ? "sync/WebdavSetupPage.qml"
                                                                                : "sync/NextCloudSetUpPage.qml"),
                                            { isRestorePage: true, restoreHandler: restoreHandler })
                form.userInfoResult.connect(page.userInfoResult)
            } else {
                restoreHandler.remoteID = page.remoteID
                restoreHandler.currentStatus = qsTr("You have been redirected to %1 login page. Please log in and allow Kelvra to sync.").arg(page.newVaultName)
                restoreHandler.startRestore()
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 12
        Label {
            objectName: "restoreStatus"
            text: restoreHandler.currentStatus
            color: restoreHandler.isError ? Theme.errorColor : palette.text
            wrapMode: Label.Wrap
            Layout.fillWidth: true
        }
        BusyIndicator {
            running: restoreHandler.running
            visible: running
            Layout.alignment: Qt.AlignHCenter
        }
        Switch {
            id: syncSwitch
            objectName: "syncSwitch"
            text: qsTr("Sync")
            checked: true
            visible: page.finished
        }
        Button {
            objectName: "doneButton"
            text: qsTr("Done")
            visible: page.finished
            onClicked: {
                page.restored(true)
                if (syncSwitch.checked)
                    restoreHandler.enableSyncWithLastInfo()
            }
        }
        Item { Layout.fillHeight: true }
        ColumnLayout {
            visible: restoreHandler.noDbError
            Layout.fillWidth: true
            Label {
                text: page.remoteID === 12
                      ? qsTr("If you have synced your data with OneDrive before Kelvra version 6.4. Choose this option to restore the data.")
                      : (page.remoteID === 2 || page.remoteID === 9 || page.remoteID === 6)
                        ? qsTr("Choose this option, if you were using Kelvra 5 and want to restore that data from \"%1\".").arg(page.newVaultName)
                        : qsTr("How can I restore my Kelvra 5 data?")
                wrapMode: Label.Wrap
                Layout.fillWidth: true
            }
            Button {
                text: (page.remoteID === 2 || page.remoteID === 9 || page.remoteID === 6 || page.remoteID === 12)
                      ? qsTr("Restore") : qsTr("Learn more")
                onClicked: {
                    if (page.remoteID === 12) {
                        restoreHandler.currentStatus = qsTr("Searching your data with older version of OneDrive.")
                        restoreHandler.startOnedriveBusinessMigrate()
                    } else if (page.remoteID === 2 || page.remoteID === 9 || page.remoteID === 6) {
                        restoreHandler.startVersion5Restore()
                    } else if (typeof cVersionInfo !== "undefined" && typeof gUtilityWorker !== "undefined") {
                        gUtilityWorker.openUrl(cVersionInfo.getVersion5RestoreUrl(page.remoteID))
                    }
                }
            }
        }
    }
}
