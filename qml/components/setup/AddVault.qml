import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0
import "../../globals"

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
    readonly property bool portable: typeof cVersionInfo === "undefined" || cVersionInfo.isPortable

    signal vaultCreatedSucess(bool success, bool isRestored)
    signal restoredFromBackups(bool success)

    pageTitle: qsTr("Add")
    showTitleBar: !firstVault

    readonly property var restoreRows: [
        { text: "OneDrive", remote: 12, shown: true },
        { text: "iCloud", remote: 3, shown: !portable },
        { text: "Dropbox", remote: 2, shown: true },
        { text: "Google Drive", remote: 4, shown: true },
        { text: "Box", remote: 6, shown: true },
        { text: "WebDAV", remote: 9, shown: true },
        { text: "Nextcloud", remote: 13, shown: true }
    ]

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
        const restore = pageStack.push(Qt.resolvedUrl("RestoreCloud.qml"), { remoteID: row.remote, newVaultName: row.text })
        restore.restored.connect(function (success) {
            pageStack.pop(page)
            page.vaultCreatedSucess(success, true)
        })
    }

    Loader {
        id: content
        anchors.fill: parent
        asynchronous: true
        sourceComponent: choices
        onLoaded: item.firstButton.forceActiveFocus()
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: content.status !== Loader.Ready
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
                        Layout.fillWidth: true
                        onClicked: page.restoreFrom(modelData)
                    }
                }
                Label {
                    text: Qt.platform.os === "osx" ? qsTr("From this Mac") : qsTr("From this PC")
                    font.bold: true
                    Layout.topMargin: 12
                }
                ItemDelegate {
                    text: qsTr("Backup File")
                    Layout.fillWidth: true
                    onClicked: page.error = ""
                }
                ItemDelegate {
                    text: qsTr("Previous Backups")
                    visible: !page.portable
                    enabled: typeof cAutoBackupManager !== "undefined" && !cAutoBackupManager.isBackupFolderEmpty()
                    Layout.fillWidth: true
                }
                ItemDelegate {
                    text: qsTr("Kelvra 5 Data Folder")
                    visible: page.firstVault
                    Layout.fillWidth: true
                    onClicked: page.error = ""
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
