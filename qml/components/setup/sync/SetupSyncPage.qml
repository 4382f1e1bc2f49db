import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0
import "../../../globals"
import "../../../globals/fontawesome.js" as FontAwesome
import "../../../controls"
import ".."

// The choice of the service a vault syncs with.
SetupPage {
    id: page
    objectName: "SetupSyncPage"

    property string _vaultUUID: "primary"
    property string selectedCloudName: ""
    property var syncHandler: null
    property int setupCloudId: -1
    property bool rowsVisible: true
    property string message: ""
    property bool messageIsError: false
    readonly property bool portable: cVersionInfo.isPortable
    property var folderPicker: null
    // Tests and the folder chooser's stand-in put a folder here instead of asking.
    property string chosenFolder: ""

    signal syncEnabled()

    pageTitle: qsTr("Set up Sync")
    popOnBack: false
    onBackPressed: {
        if (syncHandler)
            syncHandler.running = false
        pageStack.pop()
    }
    // A running sign-in is left only through Back, which stops it.
    escapeLeaves: !syncHandler || !syncHandler.running

    readonly property var rows: [
        { text: "OneDrive", remote: 12, glyph: FontAwesome.miscellaneousicons.onedrive, shown: true },
        { text: "Dropbox", remote: 2, glyph: FontAwesome.miscellaneousicons.dropbox, shown: true },
        { text: "Google Drive", remote: 4, glyph: FontAwesome.miscellaneousicons.googledrive, shown: true },
        { text: "iCloud", remote: 3, glyph: FontAwesome.miscellaneousicons.icloud, shown: !portable },
        { text: "Box", remote: 6, glyph: FontAwesome.miscellaneousicons.box, shown: true },
        { text: "WebDAV", remote: 9, glyph: FontAwesome.miscellaneousicons.webdav, shown: true },
        { text: "Nextcloud", remote: 13, glyph: FontAwesome.miscellaneousicons.nextcloud, shown: true }
    ]

    function showMessage(text, isError) {
        message = text
        messageIsError = isError
    }

    function enabledWith(json) {
        syncHandler.isSyncEnabled = true
        syncHandler.setUserInfo(json)
        if (syncHandler.setupSync(json)) {
            page.syncEnabled()
            pageStack.pop()
        }
    }

    function setupSyncWithRemoteID(id, text) {
        syncHandler.remoteID = id
        selectedCloudName = text
        if (id === 9 || id === 13) {
            const form = pageStack.push(Qt.resolvedUrl(id === 9 ? "WebdavSetupPage.qml" : "NextCloudSetUpPage.qml"),
                                        { syncHandler: syncHandler })
            form.userInfoResult.connect(page.enabledWith)
        } else {
            syncHandler.startSyncSetup()
        }
    }

    function chooseFolder() {
        let folder = chosenFolder
        if (folder === "") {
            if (!folderPicker) {
                try {
                    folderPicker = Qt.createQmlObject("import Kelvra 1.0; FilePickerDialog {}", page, "folderPicker")
                } catch (e) {
                    folderPicker = null
                }
            }
            folder = folderPicker ? folderPicker.selectFolder(false) : ""
        }
        if (folder === "")
            return
        selectedCloudName = qsTr("Folder Sync")
        syncHandler.remoteID = 8
        if (syncHandler.setupFolderSync(folder)) {
            page.syncEnabled()
            pageStack.pop()
        }
    }

    onPageActivatedFirst: {
        syncHandler.setCurrentVaultUUID(_vaultUUID)
        syncHandler.getCurrentSyncStatus()
        if (setupCloudId === 12)
            setupSyncWithRemoteID(12, "OneDrive")
    }
    signal pageActivatedFirst()
    property bool activatedOnce: false
    StackView.onActivated: if (!activatedOnce) { activatedOnce = true; pageActivatedFirst() }
    StackView.onDeactivated: if (syncHandler) syncHandler.running = false

    // The host (the add-vault pop-up or the settings panel) stays open while a sign-in runs.
    function holdHost(held) {
        let host = pageStack
        if (host && !host.disableDismissActions)
            host = host.parent
        if (host && host.enableDismissActions && host.disableDismissActions) {
            if (held)
                host.disableDismissActions()
            else
                host.enableDismissActions()
        }
    }

    Connections {
        target: page.syncHandler
        ignoreUnknownSignals: true
        function onRunningChanged() { page.holdHost(page.syncHandler.running) }
        function onAuthMessageReceivedFromURI(isAuthUrlReceived, errorText) {
            if (!isAuthUrlReceived) {
                page.rowsVisible = false
                page.showMessage(qsTr("You have been redirected to %1 login page. Please log in and allow Kelvra to sync.").arg(page.selectedCloudName), false)
            } else {
                page.showMessage(errorText !== "" ? errorText : qsTr("Please wait…"), errorText !== "")
            }
        }
        function onUserInformationValidated(aResult, aErrorText) {
            if (JSON.parse(aResult).result !== true) {
                page.syncHandler.running = false
                page.syncHandler.isError = true
                page.showMessage(aErrorText, true)
                return
            }
            page.enabledWith(aResult)
        }
        function onSetupSyncErrorAsAlreadyInUser(errorMessage) {
            page.rowsVisible = false
            page.syncHandler.running = false
            page.syncHandler.errorText = errorMessage
            page.showMessage(errorMessage, true)
        }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: column.height + 48
        clip: true
        ColumnLayout {
            id: column
            x: 24
            y: 24
            width: flick.width - 48
            spacing: 6
            Label {
                text: page.syncHandler ? page.syncHandler.currentText : ""
                wrapMode: Label.Wrap
                Layout.fillWidth: true
            }
            Repeater {
                model: page.rows
                delegate: ItemDelegate {
                    objectName: "syncRow_" + modelData.remote
                    text: modelData.text
                    visible: modelData.shown && page.rowsVisible
                    leftPadding: 40
                    Layout.fillWidth: true
                    onClicked: page.setupSyncWithRemoteID(modelData.remote, modelData.text)
                    FontImage {
                        objectName: "syncGlyph"
                        readonly property string glyph: modelData.glyph
                        iconText: glyph
                        iconSize: 20
                        iconColor: BaseLabel.color
                        anchors.left: parent.left
                        anchors.leftMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
            ItemDelegate {
                objectName: "syncRow_8"
                text: qsTr("Folder Sync")
                visible: page.rowsVisible
                leftPadding: 40
                Layout.fillWidth: true
                onClicked: page.chooseFolder()
                FontImage {
                    objectName: "syncGlyph"
                    readonly property string glyph: FontAwesome.miscellaneousicons.folderSync
                    iconText: glyph
                    iconSize: 20
                    iconColor: BaseLabel.color
                    anchors.left: parent.left
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            Label {
                objectName: "syncMessage"
                text: page.message
                visible: text !== ""
                color: page.messageIsError ? Theme.errorColor : palette.text
                wrapMode: Label.Wrap
                Layout.fillWidth: true
            }
            BusyIndicator {
                running: page.syncHandler ? page.syncHandler.running : false
                visible: running
            }
        }
    }
}
