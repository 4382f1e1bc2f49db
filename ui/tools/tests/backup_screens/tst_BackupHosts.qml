import QtQuick 2.12
import QtQuick.Controls 2.3
import QtTest 1.2
import "qrc:/qml/tools/backup"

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

    // The main window's backup and restore actions, hosted by a page stack.
    Component {
        id: menuHost
        StackView {
            id: host
            width: 800
            height: 600
            property alias actions: menuActions
            property var shownNotice: null
            property int notices: 0
            BackupMenuActions {
                id: menuActions
                pushScreen: function (name, properties) {
                    return host.push("qrc:/qml/tools/restore/" + name + ".qml", properties)
                }
                popScreen: function (page) { host.pop(null) }
                onNotice: {
                    host.shownNotice = { title: title, message: message }
                    ++host.notices
                }
            }
        }
    }
    Component { id: blank; Item {} }

    function menuActions() {
        const host = createTemporaryObject(menuHost, testCase)
        host.push(blank)
        return host
    }

    function test_backupAllVaultsTellsItsOutcome_data() {
        return [ { tag: "written", refused: false, success: true, message: "Your backup has been successfully saved." },
                 { tag: "failed", refused: false, success: false, message: "Your backup could not be saved." },
                 { tag: "refused", refused: true, success: false, message: "Your backup could not be saved." } ]
    }

    function test_backupAllVaultsTellsItsOutcome(row) {
        const host = menuActions()
        harness.setDialogAnswer("/home/user/all.kelvrabackup")
        harness.reply("backup/backup_all_vault", { success: !row.refused })
        host.actions.backupAllVaults()
        compare(harness.dialogFilters(), ["Kelvra backup files (*.kelvrabackup)", "AllFiles (*)"])
        compare(harness.lastCommand("backup/backup_all_vault").data.path, "/home/user/all.kelvrabackup")
        if (!row.refused) {
            compare(host.shownNotice, null)
            harness.inject("notification_backup_all_vaults", "backup", { success: row.success })
        }
        tryVerify(function () { return host.shownNotice !== null })
        compare(host.shownNotice.title, "Backup")
        compare(host.shownNotice.message, row.message)
    }

    // A vault page's backup tells its own outcome: the menu tells only the one it started, once.
    function test_backupsStartedElsewhereAreNotToldHere() {
        const host = menuActions()
        harness.inject("notification_backup_single_vault", "backup", { success: false })
        wait(50)
        compare(host.notices, 0)
        harness.setDialogAnswer("/home/user/all.kelvrabackup")
        harness.reply("backup/backup_all_vault", { success: true })
        host.actions.backupAllVaults()
        harness.inject("notification_backup_all_vaults", "backup", { success: true })
        tryCompare(host, "notices", 1)
        harness.inject("notification_backup_single_vault", "backup", { success: false })
        wait(50)
        compare(host.notices, 1)
        compare(host.shownNotice.message, "Your backup has been successfully saved.")
    }

    function test_backupAllVaultsWithoutAFileSendsNothing() {
        const host = menuActions()
        harness.setDialogAnswer("")
        host.actions.backupAllVaults()
        compare(harness.sent("backup/backup_all_vault"), 0)
    }

    // A picked archive is no automatic backup: one of its vaults becomes a new vault.
    function test_restoreOfAPickedFileAddsAVault() {
        const host = menuActions()
        harness.setDialogAnswer("/home/user/archive.kelvrabackup")
        harness.reply("backup/restore_backup", { success: true })
        const restore = host.actions.openRestore()
        verify(restore !== null)
        tryCompare(host, "busy", false)
        verify(!restore.restoreFromBackups)
        verify(!restore.restoreAll)
        mouseClick(findChild(restore, "selectFileButton"))
        tryCompare(restore, "reading", false)
        verify(!findChild(restore, "replaceWarning").visible)
        mouseClick(findChild(restore, "restoreContinueButton"))
        tryVerify(function () { return findChild(restore, "RestoreBackupFileValidatorPage") !== null })
        tryCompare(findChild(restore, "restoreStack"), "busy", false)
        const page = findChild(restore, "RestoreBackupFileValidatorPage")
        findChild(page, "passwordField").forceActiveFocus()
        keyClick("p")
        mouseClick(findChild(page, "restoreButton"))
        tryCompare(page, "restored", true, 5000)
        compare(harness.sent("backup/autobackup_all_vault"), 0)
        compare(harness.sent("sync/erase_all"), 0)
        const command = harness.lastCommand("backup/restore_backup")
        compare(command.vault_uuid, "primary")
        compare(command.data.welcome, false)
        compare(command.data.vault_name, "Restored Vault")
        verify(command.data.is_restore_from_backups === undefined)
        const refreshes = harness.sent("master/get_all_vaults")
        mouseClick(findChild(page, "restoreButton"))
        tryCompare(host, "depth", 1)
        verify(harness.sent("master/get_all_vaults") > refreshes)
    }
}
