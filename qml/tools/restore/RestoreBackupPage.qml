import QtQuick 2.12
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0

// "Restore": reads a backup archive (picked here, or handed in from the
// automatic backups), shows the vaults it holds and leads to the password
// page. With `vaultName` set one vault of the archive becomes that new vault;
// without it every vault of the archive replaces the current data.
Page {
    id: page
    objectName: "RestoreBackupPage"
    title: qsTr("Restore")

    property string vaultName: ""
    property string backupFilePath: ""
    property bool isKelvra5Restore: false
    // The archive comes from the automatic backups: a safety backup comes first.
    property bool restoreFromBackups: false
    property string problem: ""
    property bool reading: false
    readonly property var vaults: gBackupRestoreHandler.backupsList
    readonly property bool restoreAll: vaultName === ""
    readonly property bool restoring: stack.currentItem !== null && stack.currentItem.busy === true

    signal vaultCreated(bool success)
    signal restoredFromBackups(bool success)
    signal backPressed()

    function read(path) {
        problem = ""
        reading = true
        gBackupRestoreHandler.selectedBackupUUID = ""
        gBackupRestoreHandler.keyfilePath = ""
        gBackupRestoreHandler.zipPath = path
        Qt.callLater(readNow)
    }
    function readNow() {
        const reply = JSON.parse(gBackupRestoreHandler.getBackupInfo())
        reading = false
        if (reply.success === true)
            return
        if (reply.error !== undefined)
            problem = qsTr("Internal error: ") + reply.error
        else if (reply.error_code === -994 || reply.error_code === undefined)
            problem = qsTr("Invalid File.")
        else
            problem = qsTr("Invalid backup file.")
    }
    function chosenVault() {
        const uuid = gBackupRestoreHandler.selectedBackupUUID !== "" ? gBackupRestoreHandler.selectedBackupUUID
                                                                      : vaults[0].vault_uuid
        return gBackupRestoreHandler.vaultInfoForUUID(uuid)
    }
    function goBack() {
        if (restoring) {
            busyNote.open()
            return
        }
        if (stack.depth > 1)
            stack.pop()
        else
            backPressed()
    }
    function finish(success) {
        if (restoreAll)
            restoredFromBackups(success)
        else
            vaultCreated(success)
    }

    Component.onCompleted: if (backupFilePath !== "") read(backupFilePath)

    FilePickerDialog { id: dialog }

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "restoreBackButton"
                text: qsTr("Back")
                onClicked: page.goBack()
            }
            Label {
                Layout.fillWidth: true
                text: stack.currentItem && stack.currentItem.title ? stack.currentItem.title : page.title
                font.bold: true
            }
        }
    }

    StackView {
        id: stack
        objectName: "restoreStack"
        anchors.fill: parent
        initialItem: choice
    }

    Popup {
        id: busyNote
        objectName: "restoreBusyNote"
        anchors.centerIn: parent
        modal: true
        Label { text: qsTr("Can not terminate the process while restoring data") }
    }

    Component {
        id: choice
        Page {
            objectName: "restoreChoice"
            title: page.title

            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 16
                spacing: 8

                RowLayout {
                    Layout.fillWidth: true
                    visible: page.backupFilePath === ""
                    TextField {
                        Layout.fillWidth: true
                        readOnly: true
                        text: gBackupRestoreHandler.zipPath
                    }
                    Button {
                        objectName: "selectFileButton"
                        text: qsTr("Select File")
                        enabled: !page.reading
                        onClicked: {
                            dialog.setFilters([qsTr("Kelvra Files (*.kelvrabackup *.db *.tarnova)"), qsTr("All Files (*)")])
                            const path = dialog.selectFile(false)
                            if (path !== "")
                                page.read(path)
                        }
                    }
                }
                Label { objectName: "readingLabel"; visible: page.reading; text: qsTr("Please wait…") }
                Label {
                    objectName: "problemLabel"
                    visible: page.problem !== ""
                    text: page.problem
                    color: "#c62828"
                }
                Label {
                    objectName: "choiceText"
                    visible: page.vaults.length > 0
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    textFormat: Text.PlainText
                    text: {
                        const count = page.vaults.length
                        if (!page.restoreAll)
                            return count === 1 ? qsTr("The following vault will be restored in \"%1\".").arg(page.vaultName)
                                               : qsTr("Please select the vault you want to restore in \"%1\".").arg(page.vaultName)
                        return count === 1 ? qsTr("You are about to restore %1 vault.").arg(count)
                                           : qsTr("You are about to restore %1 vaults.").arg(count)
                    }
                }
                ListView {
                    objectName: "archiveVaults"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    model: page.vaults
                    delegate: ItemDelegate {
                        id: archiveVault
                        width: ListView.view.width
                        // Names read from an archive are shown as written, never as markup.
                        text: modelData.vault_name + " (" + modelData.vault_items_count + ")"
                        contentItem: Label {
                            text: archiveVault.text
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            verticalAlignment: Text.AlignVCenter
                        }
                        highlighted: !page.restoreAll && gBackupRestoreHandler.selectedBackupUUID === modelData.vault_uuid
                        onClicked: if (!page.restoreAll) gBackupRestoreHandler.selectedBackupUUID = modelData.vault_uuid
                    }
                }
                Label {
                    objectName: "replaceWarning"
                    visible: page.restoreAll && page.vaults.length > 0
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: qsTr("All your current Kelvra data will be replaced. Are you sure?")
                    color: "#c62828"
                }
                Button {
                    objectName: "restoreContinueButton"
                    Layout.alignment: Qt.AlignRight
                    text: qsTr("Continue")
                    enabled: page.vaults.length > 0 && !page.reading
                    onClicked: stack.push(validator, { vault: page.chosenVault() })
                }
            }
        }
    }

    Component {
        id: validator
        RestoreBackupFileValidatorPage {
            targetName: page.vaultName
            restoreAll: page.restoreAll
            restoreFromBackups: page.restoreFromBackups
            isKelvra5Restore: page.isKelvra5Restore
            onFinished: page.finish(success)
        }
    }
}
