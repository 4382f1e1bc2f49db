import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0
import KelvraStyle 1.0
import "../../globals"
import "../../globals/fontawesome.js" as FontAwesome
import "../../controls"

// The choice between a new vault and a restore: from a cloud account, a backup file or the
// former generation's data folder.
SetupPage {
    id: page
    objectName: "AddVault"

    property string vaultName: ""
    property string vaultIcon: ""
    property string error: ""
    property string createNewDescription: ""
    property string restoreVaultDescription: ""
    readonly property bool firstVault: vaultName === ""
    readonly property bool contentReady: content.status === Loader.Ready
    readonly property bool portable: cVersionInfo.isPortable

    signal vaultCreatedSucess(bool success, bool isRestored)
    signal restoredFromBackups(bool success)

    pageTitle: qsTr("Add")
    showTitleBar: !firstVault

    readonly property var restoreRows: [
        { text: "OneDrive", remote: 12, shown: true, glyph: FontAwesome.miscellaneousicons.onedrive },
        { text: "iCloud", remote: 3, shown: !portable, glyph: FontAwesome.miscellaneousicons.icloud },
        { text: "Dropbox", remote: 2, shown: true, glyph: FontAwesome.miscellaneousicons.dropbox },
        { text: "Google Drive", remote: 4, shown: true, glyph: FontAwesome.miscellaneousicons.googledrive },
        { text: "Box", remote: 6, shown: true, glyph: FontAwesome.miscellaneousicons.box },
        { text: "WebDAV", remote: 9, shown: true, glyph: FontAwesome.miscellaneousicons.webdav },
        { text: "Nextcloud", remote: 13, shown: true, glyph: FontAwesome.miscellaneousicons.nextcloud }
    ]

    // The pages of the other screens this page opens; tests put light stand-ins here.
    property string networkSettingsPage: Qt.resolvedUrl("../settings/NetworkPage.qml")
    property string backupRestorePage: Qt.resolvedUrl("../../tools/restore/RestoreBackupPage.qml")
    property string backupListPage: Qt.resolvedUrl("../../tools/backup/BackupPage.qml")
    property var folderPicker: null
    // Tests and the folder chooser's stand-in put a folder here instead of asking.
    property string chosenFolder: ""

    function openNetworkSettings() {
        pageStack.push(networkSettingsPage)
    }

    // The backup restore page reports a created vault or a restore of all vaults.
    function pushBackupRestore(properties) {
        const restore = pageStack.push(backupRestorePage, properties)
        restore.vaultCreated.connect(function (success) {
            pageStack.pop(page)
            page.vaultCreatedSucess(success, true)
        })
        restore.restoredFromBackups.connect(function (success) {
            page.restoredFromBackups(success)
        })
        restore.backPressed.connect(function () { pageStack.pop(page) })
        return restore
    }

    function restoreBackupFile() {
        error = ""
        pushBackupRestore({ vaultName: vaultName })
    }

    function openPreviousBackups() {
        error = ""
        const list = pageStack.push(backupListPage, { openedFromRestore: true })
        const chosen = function (path) {
            pushBackupRestore({ backupFilePath: path, vaultName: vaultName })
        }
        list.restoreBackup.connect(chosen)
        list.backPressed.connect(function () { pageStack.pop(page) })
    }

    function chooseKelvra5Folder() {
        error = ""
        let folder = chosenFolder
        if (folder === "") {
            if (!folderPicker) {
                try {
                    folderPicker = Qt.createQmlObject("import Kelvra 1.0; FilePickerDialog {}", page, "kelvra5Picker")
                } catch (e) {
                    folderPicker = null
                }
            }
            folder = folderPicker ? folderPicker.selectFolder(false) : ""
        }
        if (folder === "")
            return
        const dbPath = cVersionInfo.getKelvra5DbPath(folder)
        if (dbPath === "") {
            error = qsTr("No Kelvra 5 data found. Please choose the folder containing \"tarnova.db\" file.")
            return
        }
        pushBackupRestore({ backupFilePath: dbPath, vaultName: vaultName, isKelvra5Restore: true })
    }

    function createNew() {
        const created = pageStack.push(Qt.resolvedUrl("NewVaultPage.qml"), { vaultName: vaultName, vaultIcon: vaultIcon })
        created.vaultCreated.connect(function (success) {
            pageStack.pop(page)
            page.vaultCreatedSucess(success, false)
        })
    }

    function restoreFrom(row) {
        if (row.remote !== 13)
            error = ""
        const restore = pageStack.push(Qt.resolvedUrl("RestoreCloud.qml"), { remoteID: row.remote, newVaultName: row.text,
                                                                              chosenName: vaultName })
        restore.restored.connect(function (success) {
            pageStack.pop(page)
            page.vaultCreatedSucess(success, true)
        })
    }

    Loader {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: networkFooter.visible ? networkFooter.top : parent.bottom
        asynchronous: true
        sourceComponent: choices
        onLoaded: item.firstButton.forceActiveFocus()
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: content.status !== Loader.Ready
    }

    FooterButton {
        id: networkFooter
        objectName: "networkSettingsFooter"
        text: qsTr("Network Settings")
        visible: page.firstVault
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        onClicked: page.openNetworkSettings()
    }

    Component {
        id: choices
        Flickable {
            id: flick
            readonly property alias firstButton: createButton
            contentHeight: column.height + 48
            clip: true
            ColumnLayout {
                id: column
                x: 24
                y: 24
                width: flick.width - 48
                spacing: 10
                // The header picture of the first start, drawn in the theme's colours.
                Rectangle {
                    objectName: "headerPicture"
                    visible: page.firstVault
                    radius: 8
                    color: KelvraStyle.theme === "dark" ? "#0B2A5B" : Theme.bgColorLight
                    Layout.fillWidth: true
                    Layout.preferredHeight: 96
                    FontImage {
                        anchors.centerIn: parent
                        iconText: FontAwesome.menuicons.vault
                        iconSize: 48
                        iconColor: KelvraStyle.theme === "dark" ? "#BBDEFB" : Theme.textcolor
                    }
                }
                Label {
                    text: page.createNewDescription
                    visible: text !== ""
                    wrapMode: Label.Wrap
                    Layout.fillWidth: true
                }
                Button {
                    id: createButton
                    objectName: "createNewButton"
                    text: page.firstVault ? qsTr("I am a New User") : qsTr("Create New")
                    highlighted: true
                    Layout.fillWidth: true
                    onClicked: page.createNew()
                    Keys.onReturnPressed: page.createNew()
                    Keys.onEnterPressed: page.createNew()
                }
                Label {
                    text: page.restoreVaultDescription
                    visible: text !== ""
                    wrapMode: Label.Wrap
                    Layout.fillWidth: true
                    Layout.topMargin: 12
                }
                Label { text: qsTr("Restore from Cloud"); font.bold: true; Layout.topMargin: 12 }
                Repeater {
                    model: page.restoreRows
                    delegate: ItemDelegate {
                        objectName: "restoreRow_" + modelData.remote
                        text: modelData.text
                        visible: modelData.shown
                        leftPadding: 40
                        Layout.fillWidth: true
                        onClicked: page.restoreFrom(modelData)
                        FontImage {
                            objectName: "restoreGlyph"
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
                Label {
                    text: Qt.platform.os === "osx" ? qsTr("From this Mac") : qsTr("From this PC")
                    font.bold: true
                    Layout.topMargin: 12
                }
                ItemDelegate {
                    objectName: "backupFileRow"
                    text: qsTr("Backup File")
                    Layout.fillWidth: true
                    onClicked: page.restoreBackupFile()
                }
                ItemDelegate {
                    objectName: "previousBackupsRow"
                    text: qsTr("Previous Backups")
                    visible: !page.portable
                    enabled: !cAutoBackupManager.isBackupFolderEmpty()
                    Layout.fillWidth: true
                    onClicked: page.openPreviousBackups()
                }
                ItemDelegate {
                    objectName: "kelvra5Row"
                    text: qsTr("Kelvra 5 Data Folder")
                    visible: page.firstVault
                    Layout.fillWidth: true
                    onClicked: page.chooseKelvra5Folder()
                }
                Label {
                    objectName: "addVaultError"
                    text: page.error
                    color: Theme.errorColor
                    visible: text !== ""
                    wrapMode: Label.Wrap
                    Layout.fillWidth: true
                }
            }
        }
    }
}
