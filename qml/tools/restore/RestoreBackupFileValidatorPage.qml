import QtQuick 2.12
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0
import "../../controls"

// The archive's password (and key file), then the restore itself.
Page {
    id: page
    objectName: "RestoreBackupFileValidatorPage"
    title: isKelvra5Restore ? qsTr("Kelvra 5 Data") : qsTr("Restore")

    property var vault: ({})
    // The name the restored vault gets; the archive's own name when empty.
    property string targetName: ""
    property bool restoreAll: false
    property bool restoreFromBackups: false
    property bool isKelvra5Restore: false
    property bool busy: false
    property bool restored: false
    property string failure: ""
    readonly property string vaultName: vault && vault.vault_name !== undefined ? vault.vault_name : ""
    readonly property bool needsKeyfile: {
        const info = gBackupRestoreHandler.vaultInfoForUUID(restoreAll ? "primary" : (vault ? vault.vault_uuid : ""))
        return info.have_keyfile === true || info.have_keyfile === 1
    }

    signal finished(bool success)

    function promptText() {
        if (isKelvra5Restore)
            return qsTr("Please provide the Master Password.")
        if (restoreAll)
            return needsKeyfile ? qsTr("Please provide the Master Password and Keyfile of the backup file.")
                                : qsTr("Please provide the Master Password of the backup file.")
        return needsKeyfile ? qsTr("Please provide the password and the Keyfile of \"%1\" vault.").arg(vaultName)
                            : qsTr("Please provide the password of the \"%1\" vault.").arg(vaultName)
    }
    function failureText(result) {
        if (result.safety_backup_failed === true)
            return result.error
        if (result.error_code === -991 && !needsKeyfile)
            return qsTr("Incorrect Password.")
        if (result.error_code === -991 || result.error_code === -992 || result.error_code === -998)
            return qsTr("Invalid Password or Keyfile.")
        return qsTr("Something went wrong. Error %1").arg(result.error_code)
    }
    function restore() {
        failure = ""
        busy = true
        gBackupRestoreHandler.password = passwordField.pwdValidator.secureInput
        if (restoreAll)
            gBackupRestoreHandler.restoreAllVaults(restoreFromBackups)
        else
            gBackupRestoreHandler.restoreOneVault(targetName !== "" ? targetName : vaultName, vault.vault_uuid,
                                                 saveBox.checked)
    }

    Connections {
        target: gBackupRestoreHandler
        enabled: page.busy
        function onRestoreFileResult(result) {
            page.busy = false
            if (result.success === true)
                page.restored = true
            else
                page.failure = page.failureText(result)
        }
    }

    FilePickerDialog { id: keyDialog }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8

        Label {
            objectName: "promptLabel"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            // The vault's name comes from the archive: plain text, never markup.
            textFormat: Text.PlainText
            text: page.promptText()
        }
        SecureField {
            id: passwordField
            objectName: "passwordField"
            Layout.fillWidth: true
            enabled: !page.busy && !page.restored
            Keys.onReturnPressed: if (restoreButton.enabled) restoreButton.clicked()
        }
        RowLayout {
            visible: page.needsKeyfile
            Layout.fillWidth: true
            TextField {
                objectName: "keyfileField"
                Layout.fillWidth: true
                readOnly: true
                text: gBackupRestoreHandler.keyfilePath
            }
            Button {
                objectName: "keyfileButton"
                text: qsTr("Select File")
                enabled: !page.busy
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
            objectName: "saveBox"
            visible: !page.restoreAll
            text: qsTr("Save password of this vault in \"%1\" Vault as, \"%2\" for reference in future.")
                  .arg(qsTr("Primary")).arg(qsTr("Kelvra Vault-%1").arg(page.vaultName))
            contentItem: Label {
                objectName: "saveBoxText"
                leftPadding: saveBox.indicator.width + saveBox.spacing
                text: saveBox.text
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                verticalAlignment: Text.AlignVCenter
            }
        }
        Label { objectName: "waitLabel"; visible: page.busy; text: qsTr("Please wait…") }
        Label {
            objectName: "failureLabel"
            visible: page.failure !== ""
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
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
            id: restoreButton
            objectName: "restoreButton"
            Layout.alignment: Qt.AlignRight
            text: page.restored ? qsTr("Done") : qsTr("Restore")
            enabled: !page.busy
            onClicked: page.restored ? page.finished(true) : page.restore()
        }
    }
}
