import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0
import "../../../globals"
import "../../../globals/fontawesome.js" as FontAwesome
import "../../../globals/links.js" as LinkText
import "../../../controls"

// The sync section of a vault's settings: its state, the set-up, the remedies of an error and
// the disconnect.
ColumnLayout {
    id: root
    objectName: "SyncLayout"

    property string vaultUUID: ""
    property string cloudName: ""
    property bool isDeletingDataFromCloud: false
    property var pageStack: null
    property string progressText: qsTr("Synchronizing…")
    readonly property alias setupSyncHandler: setupSyncHandler
    readonly property bool syncOn: setupSyncHandler.isSyncEnabled
    readonly property bool busy: setupSyncHandler.running || isDeletingDataFromCloud
    readonly property bool showSetup: !syncOn && !setupSyncHandler.running && !isDeletingDataFromCloud
    readonly property bool showSyncNow: syncOn && !setupSyncHandler.running && !setupSyncHandler.authRequired
                                        && (!setupSyncHandler.isError || !setupSyncHandler.isErrorResolvable)
    readonly property bool showErrorRows: syncOn && setupSyncHandler.errorText !== "" && !setupSyncHandler.running
                                          && setupSyncHandler.isError

    // The password prompt of the unlock screens; tests put a light stand-in here.
    property string passwordMismatchPage: Qt.resolvedUrl("../../authenticator/PasswordMismatchAuthenticator.qml")
    property string serviceGlyph: ""

    signal returnFocus()

    function glyphFor(remoteId) {
        const icons = FontAwesome.miscellaneousicons
        const byId = { 2: icons.dropbox, 3: icons.icloud, 4: icons.googledrive, 5: icons.onedrive, 6: icons.box,
                       8: icons.folderSync, 9: icons.webdav, 11: icons.icloud, 12: icons.onedrive, 13: icons.nextcloud }
        return byId[remoteId] || ""
    }

    function refresh() {
        setupSyncHandler.currentVaultUUID = vaultUUID
        setupSyncHandler.getCurrentSyncStatus()
        if (setupSyncHandler.isSyncEnabled)
            progressText = qsTr("Synchronizing…")
        cloudName = setupSyncHandler.cloudDisplayName
    }

    function push(file, properties) {
        return pageStack ? pageStack.push(Qt.resolvedUrl(file), properties) : null
    }

    function setupSyncOfCloud(cloudId) {
        if (setupButton.visible)
            openSetup(cloudId)
    }

    function openSetup(cloudId) {
        const setup = push("SetupSyncPage.qml", { _vaultUUID: vaultUUID, syncHandler: setupSyncHandler,
                                                  setupCloudId: cloudId === undefined ? -1 : cloudId })
        if (setup)
            setup.syncEnabled.connect(function () {
                root.refresh()
                setupSyncHandler.running = true
                cPreferences.removeOneDriveMigratedVaultId(root.vaultUUID)
            })
    }

    function setFocus() {
        if (setupButton.visible)
            setupButton.forceActiveFocus()
        else
            syncNowButton.forceActiveFocus()
    }

    onVaultUUIDChanged: refresh()
    Component.onCompleted: refresh()

    SyncHandler {
        id: setupSyncHandler
        currentVaultUUID: root.vaultUUID
        onSyncDisconnectedWithAllCloudData: root.isDeletingDataFromCloud = false
        onSyncDisconnectFailed: root.isDeletingDataFromCloud = false
        onNoVaultDBFound: {
            const primary = root.vaultUUID === "primary"
            const name = gVaultModel.getVaultNameForUUID(root.vaultUUID)
            const body = primary
                    ? qsTr("It seems you purposely deleted data from %1. Continuing sync will upload data from this device to cloud.").arg(cloudDisplayName)
                    : qsTr("It seems you purposely deleted data from %1. Continuing sync will upload data of \"%2\" vault to cloud.").arg(cloudDisplayName).arg(name)
            const message = root.push("SyncMessagePage.qml", { pageTitle: qsTr("Attention"), body: body })
            if (!message)
                return
            message.continueClicked.connect(function () {
                root.pageStack.pop()
                setupSyncHandler.errorText = ""
                setupSyncHandler.isError = false
                setupSyncHandler.resumeSyncFromCopyLocalToCloud()
            })
            message.disconnectClicked.connect(function () {
                root.pageStack.pop()
                setupSyncHandler.errorText = ""
                setupSyncHandler.isError = false
                setupSyncHandler.disconnectSync(false)
            })
        }
        onRemoteIDChanged: {
            if (remoteID > 1)
                root.serviceGlyph = root.glyphFor(remoteID)
            if (remoteID === 11)
                root.refresh()
        }
        onPasswordMismatchErrorOccured: {
            if (!root.pageStack)
                return
            // The page leaves the stack by itself, on Back as after its result.
            root.pageStack.push(root.passwordMismatchPage, {
                cloudDisplayText: setupSyncHandler.cloudDisplayName, userDisplayText: setupSyncHandler.userDisplayInfo,
                vaultUUID: root.vaultUUID, isKeyFileRequired: aKeyFileRequired,
                isLocalLatestPassword: isLocalPasswordLatest, isFirstSync: isFirstSync })
        }
        onDifferentVaultFoundOnCloud: {
            const differ = root.push("SyncDifferDBFoundPage.qml", { _cloudname: cloudDisplayName,
                                                                    _differJsonString: resultJson,
                                                                    vaultUUID: root.vaultUUID })
            if (!differ)
                return
            differ.disconnectButtonClicked.connect(function () { root.pageStack.pop(); setupSyncHandler.disconnectSync(false) })
            differ.acceptButtonClicked.connect(function () { root.pageStack.pop(); setupSyncHandler.intitiateMergingDatabase() })
        }
    }

    Label {
        objectName: "syncStatusText"
        text: setupSyncHandler.currentText
        visible: !root.syncOn
        wrapMode: Label.Wrap
        Layout.fillWidth: true
    }
    Button {
        id: setupButton
        objectName: "setupSyncButton"
        text: qsTr("Set up Sync")
        visible: root.showSetup
        onClicked: root.openSetup(-1)
        KeyNavigation.tab: null
        Keys.onTabPressed: root.returnFocus()
    }

    // The account.
    ItemDelegate {
        id: accountRow
        objectName: "accountRow"
        visible: root.syncOn
        Layout.fillWidth: true
        hoverEnabled: true
        contentItem: RowLayout {
            FontImage {
                objectName: "serviceIcon"
                iconText: root.serviceGlyph
                iconSize: 24
                iconColor: BaseLabel.color
                visible: root.serviceGlyph !== ""
            }
            ColumnLayout {
                Layout.fillWidth: true
                Label { text: setupSyncHandler.cloudDisplayName; font.pointSize: Qt.application.font.pointSize + 1 }
                Label {
                    id: accountText
                    objectName: "accountText"
                    text: setupSyncHandler.userDisplayInfo
                    elide: Label.ElideRight
                    Layout.fillWidth: true
                    ToolTip.visible: accountRow.hovered && accountText.truncated
                    ToolTip.text: text
                }
            }
        }
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.NoButton
            cursorShape: setupSyncHandler.remoteID === 8 || setupSyncHandler.remoteID === 9 ? Qt.PointingHandCursor
                                                                                              : Qt.ArrowCursor
        }
        onClicked: {
            if (setupSyncHandler.remoteID === 8)
                gUtilityWorker.openFileLocation(setupSyncHandler.syncLocationUrl)
            else if (setupSyncHandler.remoteID === 9) {
                if (!gUtilityWorker.openUrl(setupSyncHandler.syncLocationUrl))
                    LinkText.tellUnopened(setupSyncHandler.syncLocationUrl)
            }
        }
    }

    // Idle.
    ColumnLayout {
        visible: root.syncOn && !root.busy
        Button {
            id: syncNowButton
            objectName: "syncNowButton"
            text: qsTr("Sync Now")
            visible: root.showSyncNow
            onClicked: setupSyncHandler.syncNow()
        }
        Label {
            text: qsTr("Last Synchronized:")
            visible: setupSyncHandler.lastSyncAttempt !== "" && !setupSyncHandler.isError
        }
        Label {
            objectName: "lastSyncText"
            text: setupSyncHandler.lastSyncAttempt
            visible: setupSyncHandler.lastSyncAttempt !== "" && !setupSyncHandler.isError
        }
    }

    // Progress.
    RowLayout {
        visible: root.busy
        Label { objectName: "progressText"; text: root.progressText }
        BusyIndicator { running: root.busy }
    }

    // Errors and their remedies.
    ColumnLayout {
        visible: root.syncOn
        Layout.fillWidth: true
        Label {
            objectName: "errorTitle"
            visible: root.showErrorRows
            color: Theme.errorColor
            font.weight: Font.Medium
            text: setupSyncHandler.authRequired
                  ? ((setupSyncHandler.remoteID === 5 || setupSyncHandler.remoteID === 12)
                     ? qsTr("OneDrive Session Expired") : qsTr("iCloud Session Expired"))
                  : qsTr("Sync Error")
        }
        Label {
            objectName: "errorText"
            visible: root.showErrorRows
            text: setupSyncHandler.errorText
            wrapMode: Label.Wrap
            Layout.fillWidth: true
        }
        RowLayout {
            visible: root.showErrorRows
            Button {
                objectName: "resolveButton"
                text: qsTr("Resolve Now")
                visible: setupSyncHandler.isErrorResolvable
                onClicked: setupSyncHandler.getCurrentSyncStatus(true)
            }
            Button {
                objectName: "helpButton"
                text: qsTr("Help")
                visible: !setupSyncHandler.isErrorResolvable && !setupSyncHandler.authRequired
                onClicked: {
                    if (!gUtilityWorker.openUrl(Links.syncErrorHelp))
                        LinkText.tellUnopened(Links.syncErrorHelp)
                }
            }
            Button {
                objectName: "reauthenticateButton"
                text: qsTr("Reauthenticate")
                visible: setupSyncHandler.authRequired
                onClicked: setupSyncHandler.reauthenticate()
            }
            Button {
                objectName: "webdavReauthenticateButton"
                text: qsTr("Reauthenticate")
                visible: setupSyncHandler.isWebDAVError
                onClicked: {
                    const form = root.push("WebdavSetupPage.qml", { syncHandler: setupSyncHandler,
                                                                    urlWebDAV: setupSyncHandler.webDAVurl(),
                                                                    usernameWebDAV: setupSyncHandler.webDAVusername(),
                                                                    webDavCredentialError: true })
                    if (form)
                        form.userInfoResult.connect(function (json) {
                            setupSyncHandler.isSyncEnabled = true
                            setupSyncHandler.setUserInfo(json)
                            if (setupSyncHandler.setupSync(json)) {
                                root.refresh()
                                setupSyncHandler.running = true
                            }
                        })
                }
            }
        }
        Button {
            objectName: "disconnectButton"
            text: qsTr("Disconnect")
            visible: !setupSyncHandler.running && !root.isDeletingDataFromCloud
            onClicked: {
                const question = root.push("SyncDisconnectPage.qml", { _cloudName: setupSyncHandler.cloudDisplayName })
                if (question)
                    question.disconnectClicked.connect(function (deleting) {
                        root.isDeletingDataFromCloud = true
                        root.progressText = deleting ? qsTr("Deleting Kelvra data…") : qsTr("Disconnecting…")
                        setupSyncHandler.disconnectSync(deleting)
                        if (!deleting)
                            root.isDeletingDataFromCloud = false
                    })
            }
        }
    }
}
