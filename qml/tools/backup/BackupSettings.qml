import QtQuick 2.12
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0

// The settings page "Auto Backups": the switch, the backups list and the location.
Page {
    id: settings
    objectName: "BackupSettings"
    title: qsTr("Auto Backups")

    signal previousBackupsRequested()

    FilePickerDialog { id: folderDialog }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8

        Label {
            text: qsTr("Backup")
            font.bold: true
        }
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
        Button {
            objectName: "previousBackupsButton"
            text: qsTr("Previous Backups")
            onClicked: settings.previousBackupsRequested()
        }
        Label { text: qsTr("Location") }
        Label {
            objectName: "locationLink"
            Layout.fillWidth: true
            elide: Text.ElideMiddle
            readonly property string folder: cPreferences.backupFolderPath.replace(/^file:\/\/\//, "")
            text: "<a href=\"" + folder + "\">" + folder + "</a>"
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
