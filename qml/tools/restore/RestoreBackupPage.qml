import QtQuick 2.12
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0

// "Restore": reads the chosen archive and shows the vaults it holds.
Page {
    id: page
    objectName: "RestoreBackupPage"
    title: qsTr("Restore")

    // Set when the archive comes from the automatic backups: all data is replaced.
    property bool restoreFromBackups: false
    property string presetPath: ""
    property string problem: ""
    property bool reading: false
    readonly property var vaults: gBackupRestoreHandler.backupsList
    readonly property bool restoreAll: restoreFromBackups || vaults.length > 1

    signal continueRequested(var vault, bool restoreAll)

    function read(path) {
        problem = ""
        reading = true
        gBackupRestoreHandler.zipPath = path
        const reply = JSON.parse(gBackupRestoreHandler.getBackupInfo())
        reading = false
        if (reply.success === true)
            return
        if (reply.error !== undefined)
            problem = qsTr("Internal error: ") + reply.error
        else if (reply.error_code !== undefined)
            problem = qsTr("Invalid backup file.")
        else
            problem = qsTr("Invalid File.")
    }

    Component.onCompleted: if (presetPath !== "") read(presetPath)

    FilePickerDialog { id: dialog }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            visible: page.presetPath === ""
            TextField {
                Layout.fillWidth: true
                readOnly: true
                text: gBackupRestoreHandler.zipPath
            }
            Button {
                objectName: "selectFileButton"
                text: qsTr("Select File")
                onClicked: {
                    dialog.setFilters([qsTr("Kelvra Files (*.kelvrabackup *.db *.tarnova)"), qsTr("All Files (*)")])
                    const path = dialog.selectFile(false)
                    if (path !== "")
                        page.read(path)
                }
            }
        }
        Label { visible: page.reading; text: qsTr("Please wait…") }
        Label {
            objectName: "problemLabel"
            visible: page.problem !== ""
            text: page.problem
            color: "#c62828"
        }
        Label {
            visible: page.vaults.length > 0
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: page.restoreAll ? qsTr("You are about to restore %1 vaults.").arg(page.vaults.length)
                                  : qsTr("You are about to restore %1 vault.").arg(page.vaults.length)
        }
        ListView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: page.vaults
            delegate: ItemDelegate {
                width: ListView.view.width
                text: modelData.vault_name + " (" + modelData.vault_items_count + ")"
                highlighted: gBackupRestoreHandler.selectedBackupUUID === modelData.vault_uuid
                onClicked: gBackupRestoreHandler.selectedBackupUUID = modelData.vault_uuid
            }
        }
        Label {
            visible: page.restoreAll && page.vaults.length > 0
            text: qsTr("All your current Kelvra data will be replaced. Are you sure?")
            color: "#c62828"
        }
        Button {
            objectName: "restoreContinueButton"
            Layout.alignment: Qt.AlignRight
            text: qsTr("Continue")
            enabled: page.vaults.length > 0
            onClicked: {
                const uuid = gBackupRestoreHandler.selectedBackupUUID !== "" ? gBackupRestoreHandler.selectedBackupUUID
                                                                              : page.vaults[0].vault_uuid
                page.continueRequested(gBackupRestoreHandler.vaultInfoForUUID(uuid), page.restoreAll)
            }
        }
    }
}
