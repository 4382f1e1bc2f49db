import QtQuick 2.12
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0

// The archive's password (and key file), then the restore itself.
Page {
    id: page
    objectName: "RestoreBackupFileValidatorPage"
    title: qsTr("Restore")

    property var vault: ({})
    property bool restoreAll: false
    property bool restoreFromBackups: false
    property bool busy: false
    property bool restored: false
    property string failure: ""
    readonly property bool needsKeyfile: gBackupRestoreHandler.vaultInfoForUUID(restoreAll ? "primary" : vault.vault_uuid).have_keyfile === true

    signal finished()

    SecureInput { id: secret }
    FilePickerDialog { id: keyDialog }

    Connections {
        target: gBackupRestoreHandler
        function onRestoreFileResult(result) {
            page.busy = false
            if (result.success === true) {
                page.restored = true
                return
            }
            if (result.safety_backup_failed === true)
                page.failure = result.error
            else if (result.error_code === -991 && !page.needsKeyfile)
                page.failure = qsTr("Incorrect Password.")
            else if (result.error_code === -991 || result.error_code === -992 || result.error_code === -998)
                page.failure = qsTr("Invalid Password or Keyfile.")
            else
                page.failure = qsTr("Something went wrong. Error %1").arg(result.error_code)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8

        Label {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: page.restoreAll
                  ? (page.needsKeyfile ? qsTr("Please provide the Master Password and Keyfile of the backup file.")
                                       : qsTr("Please provide the Master Password of the backup file."))
                  : (page.needsKeyfile ? qsTr("Please provide the password and the Keyfile of \"%1\" vault.").arg(page.vault.vault_name)
                                       : qsTr("Please provide the password of the \"%1\" vault.").arg(page.vault.vault_name))
        }
        TextField {
            id: passwordField
            objectName: "passwordField"
            Layout.fillWidth: true
            echoMode: TextInput.Password
            onTextEdited: {
                let typed = text
                secret.append(typed, cursorPosition, false)
            }
        }
        RowLayout {
            visible: page.needsKeyfile
            Layout.fillWidth: true
            TextField {
                Layout.fillWidth: true
                readOnly: true
                text: gBackupRestoreHandler.keyfilePath
            }
            Button {
                text: qsTr("Select File")
                onClicked: {
                    keyDialog.setFilters([qsTr("Kelvra Keyfile (*.kelvrakey)")])
                    const path = keyDialog.selectFile(false)
                    if (path !== "")
                        gBackupRestoreHandler.keyfilePath = path
                }
            }
        }
        CheckBox {
            id: saveBox
            visible: !page.restoreAll
            text: qsTr("Save password of this vault in \"%1\" Vault as, \"%2\" for reference in future.")
                  .arg(qsTr("Primary")).arg(qsTr("Kelvra Vault-%1").arg(page.vault.vault_name))
        }
        Label { visible: page.busy; text: qsTr("Please wait…") }
        Label {
            objectName: "failureLabel"
            visible: page.failure !== ""
            text: page.failure
            color: "#c62828"
        }
        Label {
            objectName: "restoredLabel"
            visible: page.restored
            text: qsTr("Your data has been restored successfully.")
        }
        Item { Layout.fillHeight: true }
        Button {
            objectName: "restoreButton"
            Layout.alignment: Qt.AlignRight
            text: page.restored ? qsTr("Done") : qsTr("Restore")
            enabled: !page.busy
            onClicked: {
                if (page.restored) {
                    page.finished()
                    return
                }
                page.failure = ""
                page.busy = true
                gBackupRestoreHandler.password = secret
                if (page.restoreAll)
                    gBackupRestoreHandler.restoreAllVaults(page.restoreFromBackups)
                else
                    gBackupRestoreHandler.restoreOneVault(page.vault.vault_name, page.vault.vault_uuid, saveBox.checked)
            }
        }
    }
}
