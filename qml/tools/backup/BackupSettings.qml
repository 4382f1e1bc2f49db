import QtQuick 2.12
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0
import "../restore"
import "../../globals/links.js" as Links

// The settings page "Auto Backups": the switch, the backups list and the
// location. "Previous Backups" opens the list; an archive chosen there opens
// the restore screens, which replace all data after a safety backup.
Page {
    id: settings
    objectName: "BackupSettings"
    title: qsTr("Auto Backups")

    // All data was replaced from an automatic backup.
    signal backupRestored()

    function openPreviousBackups() {
        const list = stack.push(backupsPage)
        list.backPressed.connect(function () { stack.pop(null) })
        list.restoreBackup.connect(openRestore)
    }
    function openRestore(path) {
        const restore = stack.push(restorePage, { backupFilePath: path, restoreFromBackups: true })
        restore.backPressed.connect(function () { stack.pop() })
        restore.restoredFromBackups.connect(function (success) {
            stack.pop(null)
            gVaultModel.refresh()
            if (success)
                settings.backupRestored()
        })
    }

    FilePickerDialog { id: folderDialog }

    StackView {
        id: stack
        objectName: "backupStack"
        anchors.fill: parent
        initialItem: switches
    }

    Component { id: backupsPage; BackupPage {} }
    Component { id: restorePage; RestoreBackupPage {} }

    Component {
        id: switches
        Item {
            objectName: "backupSwitches"
            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 16
                spacing: 8

                GroupBox {
                    objectName: "backupBox"
                    Layout.fillWidth: true
                    title: qsTr("Backup")
                    ColumnLayout {
                        anchors.fill: parent
                        CheckBox {
                            objectName: "automaticBox"
                            text: qsTr("Backup Automatically")
                            checked: cPreferences.enableAutomaticBackup
                            onToggled: cPreferences.enableAutomaticBackup = checked
                        }
                        Label {
                            Layout.fillWidth: true
                            wrapMode: Text.WordWrap
                            text: qsTr("Backups of all your Kelvra data will be created automatically at the specified location in your system.")
                        }
                    }
                }
                Button {
                    objectName: "previousBackupsButton"
                    text: qsTr("Previous Backups")
                    onClicked: settings.openPreviousBackups()
                }
                Label { text: qsTr("Location") }
                Label {
                    objectName: "locationLink"
                    Layout.fillWidth: true
                    elide: Text.ElideMiddle
                    readonly property string folder: cPreferences.backupFolderPath.replace(/^file:\/\/\//, "")
                    // A folder name is text, never markup.
                    text: "<a href=\"" + Links.escapeHtml(folder) + "\">" + Links.escapeHtml(folder) + "</a>"
                    textFormat: Text.StyledText
                    onLinkActivated: gUtilityWorker.openFileLocation(folder)
                }
                Button {
                    objectName: "changeLocationButton"
                    text: qsTr("Change Location")
                    onClicked: {
                        const folder = folderDialog.selectFolder(false)
                        if (folder !== "")
                            cAutoBackupManager.setBackupFolder(folder)
                    }
                }
                Item { Layout.fillHeight: true }
            }
        }
    }
}
