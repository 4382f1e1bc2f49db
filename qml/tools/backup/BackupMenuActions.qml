import QtQuick 2.12
import Kelvra 1.0

// The main window's "Backup All Vaults" and "Restore". The backup goes to a
// file the user names, and its outcome is told either way. A picked archive
// is no automatic backup: its restore makes one of its vaults a new vault
// beside the current ones and replaces nothing.
Item {
    id: actions
    objectName: "BackupMenuActions"

    // The host's page stack: push a screen by name, pop a pushed page.
    property var pushScreen: null
    property var popScreen: null
    // The host's file picker, which it closes when the program locks.
    property var dialog: ownDialog

    // A short notice for the host to show.
    signal notice(string title, string message)

    // Set while this menu's own backup runs: the outcomes of backups started
    // elsewhere, such as a vault page's, are told there.
    property bool backupRequested: false

    FilePickerDialog { id: ownDialog }

    function backupAllVaults() {
        if (!dialog)
            return
        dialog.setDefaultName(gUtilityWorker.getBackupFileNameForVault())
        dialog.setFilters([qsTr("Kelvra backup files (*.kelvrabackup)"), qsTr("AllFiles (*)")])
        const path = dialog.saveFile(true)
        if (!path)
            return
        // A refused request is told at once, from inside the call.
        backupRequested = true
        gBackupRestoreHandler.createAllVaultsBackup(gUtilityWorker.covertFilePathToFileUrl(path))
    }

    function openRestore() {
        const page = pushScreen("RestoreBackupPage", { vaultName: qsTr("Restored Vault"), restoreFromBackups: false })
        if (!page || !page.backPressed)
            return null
        page.backPressed.connect(function () { popScreen(page) })
        page.vaultCreated.connect(function (success) {
            popScreen(page)
            gVaultModel.refresh()
        })
        return page
    }

    Connections {
        target: gBackupRestoreHandler
        function onBackupTaken(success) {
            if (!actions.backupRequested)
                return
            actions.backupRequested = false
            actions.notice(qsTr("Backup"), success ? qsTr("Your backup has been successfully saved.")
                                                   : qsTr("Your backup could not be saved."))
        }
    }
}
