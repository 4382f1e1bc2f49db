import QtQuick 2.12
import QtQuick.Controls 2.3
import QtTest 1.2

// The backup screens inside the pages that host them: the settings panel
// opened on its backups page, and the add-vault page's restore choices, with
// the real backup pages over the real controllers and the scripted core.
TestCase {
    id: testCase
    name: "BackupHosts"
    when: windowShown
    visible: true
    width: 800
    height: 600

    property var settingsComponent: Qt.createComponent("qrc:/qml/components/settings/SettingsPage.qml")
    readonly property string archive: "2020-05-04-1588590000-1_vault-3_items-manual.kelvrabackup"
    readonly property var oneVault: [{ vault_uuid: "primary", vault_name: "Primary", vault_items_count: 3, have_keyfile: 0 }]

    Component {
        id: stackComponent
        StackView { width: 800; height: 600 }
    }

    function init() {
        harness.reset()
        harness.setVaults([{ vault_uuid: "primary", vault_name: "Main", vault_items_count: 3, vault_att_count: 0 }])
        harness.reply("backup/autobackup_all_vault", { success: true })
        harness.reply("backup/get_backupinfo", { success: true, backup_temp_path: "/tmp/extracted", backup_info: oneVault })
    }

    function archiveRow(list) {
        const view = findChild(list, "archiveList")
        for (let i = 0; i < view.contentItem.children.length; ++i) {
            const row = view.contentItem.children[i]
            if (findChild(row, "restoreArchiveButton"))
                return row
        }
        return null
    }

    function test_settingsOpenOnTheBackupsPage() {
        verify(harness.makeArchive(archive))
        const panel = createTemporaryObject(settingsComponent, testCase, { openSetting: "backup", width: 800, height: 600 })
        verify(panel !== null, settingsComponent.errorString())
        tryCompare(panel.panelStack, "busy", false)
        const settings = panel.panelStack.currentItem
        compare(settings.objectName, "BackupSettings")
        // The portable program shows no tab for it.
        verify(!findChild(panel, "tab-backup").visible)

        mouseClick(findChild(settings, "previousBackupsButton"))
        const inner = findChild(settings, "backupStack")
        tryCompare(inner, "busy", false)
        const list = inner.currentItem
        compare(list.objectName, "BackupPage")
        tryVerify(function () { return archiveRow(list) !== null })
        mouseClick(findChild(list, "backUpNowButton"))
        compare(harness.lastCommand("backup/autobackup_all_vault").data.meta.backuptype, "manual")

        mouseClick(findChild(archiveRow(list), "restoreArchiveButton"))
        tryCompare(inner, "busy", false)
        compare(inner.currentItem.objectName, "RestoreBackupPage")
        verify(inner.currentItem.restoreFromBackups)
        compare(harness.lastCommand("backup/get_backupinfo").data.path, harness.backupFolder() + archive)
    }

    function addVault(properties) {
        const stack = createTemporaryObject(stackComponent, testCase)
        stack.push("qrc:/qml/components/setup/AddVault.qml", properties || {})
        tryCompare(stack, "busy", false)
        tryVerify(function () { return stack.currentItem.contentReady })
        return stack
    }

    function test_addVaultRestoresAPickedBackupFile() {
        harness.setDialogAnswer("/home/user/archive.kelvrabackup")
        const stack = addVault({ vaultName: "Work" })
        mouseClick(findChild(stack.currentItem, "backupFileRow"))
        tryCompare(stack, "busy", false)
        const restore = stack.currentItem
        compare(restore.objectName, "RestoreBackupPage")
        compare(restore.vaultName, "Work")
        mouseClick(findChild(restore, "selectFileButton"))
        tryCompare(restore, "reading", false)
        compare(harness.lastCommand("backup/get_backupinfo").data.path, "/home/user/archive.kelvrabackup")
        verify(findChild(restore, "restoreContinueButton").enabled)
    }

    function test_addVaultRestoresAPreviousBackup() {
        verify(harness.makeArchive(archive))
        const stack = addVault({ vaultName: "Work" })
        const page = stack.currentItem
        // The portable program hides the row; the list it opens still works.
        verify(!findChild(page, "previousBackupsRow").visible)
        page.openPreviousBackups()
        tryCompare(stack, "busy", false)
        const list = stack.currentItem
        compare(list.objectName, "BackupPage")
        verify(list.openedFromRestore)
        tryVerify(function () { return archiveRow(list) !== null })
        mouseClick(findChild(archiveRow(list), "restoreArchiveButton"))
        tryCompare(stack, "busy", false)
        const restore = stack.currentItem
        compare(restore.objectName, "RestoreBackupPage")
        compare(restore.backupFilePath, harness.backupFolder() + archive)
        compare(restore.vaultName, "Work")
        tryCompare(restore, "reading", false)
        compare(harness.lastCommand("backup/get_backupinfo").data.path, harness.backupFolder() + archive)
    }
}
