import QtQuick 2.12
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import QtQml.Models 2.12

// The archives of the backup folder, newest first, with "Back up Now".
Item {
    id: page
    objectName: "AutobackupPage"

    property var backupModel: null
    property var rootIndex: null
    property string failure: ""
    // Read again whenever the vault list changes.
    property bool vaultsEmpty: cAutoBackupManager.areVaultsEmpty()

    Connections {
        target: gVaultModel
        function onModelRefreshDone() { page.vaultsEmpty = cAutoBackupManager.areVaultsEmpty() }
    }
    Connections {
        target: cAutoBackupManager
        function onBackupFinished(success, type) {
            if (type === "manual")
                page.failure = success ? "" : qsTr("The backup could not be made.")
        }
    }

    signal restoreRequested(string path)

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: qsTr("Only the last 60 backups will be preserved.")
            }
            BusyIndicator {
                running: cAutoBackupManager.running
                visible: running
                implicitWidth: 28
                implicitHeight: 28
            }
            Button {
                objectName: "backUpNowButton"
                text: qsTr("Back up Now")
                enabled: !cAutoBackupManager.running && !page.vaultsEmpty
                onClicked: {
                    if (!cAutoBackupManager.tryTakeBackup("manual"))
                        page.failure = qsTr("The backup could not be made.")
                    else
                        page.failure = ""
                }
            }
        }
        Label {
            objectName: "backupFailure"
            visible: page.failure !== ""
            text: page.failure
            color: "#c62828"
        }
        ListView {
            id: archives
            objectName: "archiveList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: DelegateModel {
                model: page.backupModel
                rootIndex: page.rootIndex
                delegate: ItemDelegate {
                    width: archives.width
                    contentItem: RowLayout {
                        ColumnLayout {
                            Layout.fillWidth: true
                            Label { text: displayName !== undefined ? displayName : "" }
                            Label { text: qsTr("%1, %2").arg(vaultCount).arg(itemsCount) }
                            Label { text: type !== undefined ? type : "" }
                        }
                        Button {
                            objectName: "restoreArchiveButton"
                            text: qsTr("Restore")
                            onClicked: page.restoreRequested(cAutoBackupManager.getFullBackupFilePath(filename))
                        }
                        Button {
                            objectName: "deleteArchiveButton"
                            text: qsTr("Delete")
                            onClicked: {
                                confirm.fileName = filename
                                confirm.shownName = displayName
                                confirm.open()
                            }
                        }
                    }
                }
            }
        }
    }

    Dialog {
        id: confirm
        objectName: "deleteConfirm"
        property string fileName: ""
        property string shownName: ""
        anchors.centerIn: parent
        modal: true
        // A fixed width: a wrapping label inside sizes the dialog and is sized by it.
        width: Math.min(parent.width - 40, 400)
        title: qsTr("Warning")
        standardButtons: Dialog.Ok | Dialog.Cancel
        Label {
            width: confirm.availableWidth
            text: qsTr("Are you sure you want to permanently delete the backup taken on \"%1\"?").arg(confirm.shownName)
            wrapMode: Text.WordWrap
        }
        onAccepted: cAutoBackupManager.deleteFile(fileName)
    }
}
