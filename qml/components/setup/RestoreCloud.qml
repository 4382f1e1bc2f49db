import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0
import "../../globals"
import "../../globals/links.js" as LinkText

// The restore of a vault from a cloud account, a WebDAV server or a Nextcloud account.
SetupPage {
    id: page
    objectName: "RestoreCloud"

    property int remoteID: 2
    property string newVaultName: ""
    // The name given to a further vault before the restore; the first vault takes the data's own.
    property string chosenName: ""
    readonly property alias restoreHandler: restoreHandler
    property bool finished: false
    // From the accepted password on, the restore runs to its end here: no way back.
    property bool passwordAccepted: false
    property bool migratingOneDrive: false
    readonly property bool formerGenerationRestore: remoteID === 2 || remoteID === 9 || remoteID === 6

    signal restored(bool success)

    pageTitle: qsTr("Restore from %1").arg(newVaultName)
    showBack: !passwordAccepted && !finished

    function dismissable(allowed) {
        let popup = pageStack
        if (popup && !popup.disableDismissActions)
            popup = popup.parent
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
            page.migratingOneDrive = false
            page.dismissable(true)
            currentStatus = attachmentAvailable
                    ? qsTr("Your data has been restored successfully and the attachments will automatically download in the background.")
                    : qsTr("Your data has been restored successfully.")
        }
        onStartAuthencator: page.pushAuthenticator({ vaultName: page.chosenName || vaultName,
                                                     isKeyFileRequired: isKeyFileExist, cloudName: page.newVaultName })
        onStartVersion5Authenticator: page.pushAuthenticator({ vaultName: page.chosenName || vaultName, isV5Restore: true,
                                                               cloudName: page.newVaultName })
    }

    SyncHandler { id: syncHandler }

    // The restore password prompt belongs to the unlock screens; it is taken from there.
    property string restorePromptPage: Qt.resolvedUrl("../authenticator/RestoreAuthenticatorPage.qml")

    function pushAuthenticator(properties) {
        properties.restoreDirectoryPath = restoreHandler.restoreDirPath
        const prompt = pageStack.push(restorePromptPage, properties)
        prompt.result.connect(function (authenticated, resultObject) {
            if (authenticated) {
                page.passwordAccepted = true
                restoreHandler.handleAuthResult(resultObject)
            }
            // The prompt may leave by itself after its answer; only a prompt still shown is
            // taken away, so that this page stays.
            Qt.callLater(function () {
                if (pageStack.currentItem === prompt)
                    pageStack.pop(page)
            })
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
        Label {
            objectName: "migrateLearnMore"
            visible: page.migratingOneDrive
            textFormat: Text.RichText
            text: LinkText.anchor(Links.oneDriveHelp, qsTr("Learn more"), Theme.hyperlinkColor)
            onLinkActivated: LinkText.openExternal(link)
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
                // With sync on, its run fetches the files the vault names; without, the restore does.
                if (syncSwitch.checked)
                    restoreHandler.enableSyncWithLastInfo()
                else
                    restoreHandler.fetchAttachments()
            }
        }
        Item { Layout.fillHeight: true }
        ColumnLayout {
            objectName: "formerGenerationBlock"
            visible: restoreHandler.noDbError
            Layout.fillWidth: true
            Label {
                objectName: "formerGenerationText"
                text: page.remoteID === 12
                      ? qsTr("If you have synced your data with OneDrive before Kelvra version 6.4. Choose this option to restore the data.")
                      : page.formerGenerationRestore
                        ? qsTr("Choose this option, if you were using Kelvra 5 and want to restore that data from \"%1\".").arg(page.newVaultName)
                        : qsTr("How can I restore my Kelvra 5 data?")
                wrapMode: Label.Wrap
                Layout.fillWidth: true
            }
            Label {
                objectName: "oneDriveLearnMore"
                visible: page.remoteID === 12
                textFormat: Text.RichText
                text: LinkText.anchor(Links.oneDriveHelp, qsTr("Learn more"), Theme.hyperlinkColor)
                onLinkActivated: LinkText.openExternal(link)
            }
            Button {
                objectName: "formerGenerationButton"
                text: (page.formerGenerationRestore || page.remoteID === 12) ? qsTr("Restore") : qsTr("Learn more")
                onClicked: {
                    if (page.remoteID === 12) {
                        page.migratingOneDrive = true
                        restoreHandler.currentStatus = qsTr("Searching your data with older version of OneDrive.")
                        restoreHandler.startOnedriveBusinessMigrate()
                    } else if (page.formerGenerationRestore) {
                        restoreHandler.startVersion5Restore()
                    } else {
                        const help = cVersionInfo.getVersion5RestoreUrl(page.remoteID)
                        if (!gUtilityWorker.openUrl(help))
                            LinkText.tellUnopened(help)
                    }
                }
            }
        }
    }
}
