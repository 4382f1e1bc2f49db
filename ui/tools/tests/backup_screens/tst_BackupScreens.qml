import QtQuick 2.12
import QtQuick.Controls 2.3
import QtTest 1.2

// The settings page of the automatic backups, its list of previous backups
// and the restore that starts from there, over the real backup controllers
// and the scripted core.
TestCase {
    id: testCase
    name: "BackupScreens"
    when: windowShown
    visible: true
    width: 800
    height: 600

    property var settingsComponent: Qt.createComponent("qrc:/qml/tools/backup/BackupSettings.qml")
    readonly property string archive: "2020-05-04-1588590000-1_vault-3_items-manual.kelvrabackup"

    SignalSpy { id: restored; signalName: "backupRestored" }

    function init() {
        harness.reset()
        harness.setVaults([{ vault_uuid: "primary", vault_name: "Main", vault_items_count: 3, vault_att_count: 0 }])
        harness.reply("backup/autobackup_all_vault", { success: true })
    }

    function stackOf(settings) { return findChild(settings, "backupStack") }

    function createSettings() {
        const settings = createTemporaryObject(settingsComponent, testCase, { width: 800, height: 600 })
        verify(settings !== null, settingsComponent.errorString())
        restored.clear()
        restored.target = settings
        return settings
    }

    // The settings with the list of previous backups open and loaded.
    function openList() {
        const settings = createSettings()
        const stack = stackOf(settings)
        mouseClick(findChild(settings, "previousBackupsButton"))
        tryCompare(stack, "busy", false)
        compare(stack.currentItem.objectName, "BackupPage")
        tryCompare(stack.currentItem, "loading", false)
        return { settings: settings, stack: stack, list: stack.currentItem }
    }

    function archiveRows(list) {
        const view = findChild(list, "archiveList")
        const found = []
        for (let i = 0; i < view.contentItem.children.length; ++i) {
            const row = view.contentItem.children[i]
            if (findChild(row, "restoreArchiveButton"))
                found.push(row)
        }
        return found
    }

    // The sync commands the core received, in order.
    function syncCommands() {
        return harness.sentKeys().filter(function (key) { return key.indexOf("sync/") === 0 })
    }

    function test_switchAndLocationDriveThePreferences() {
        const settings = createSettings()
        const box = findChild(settings, "automaticBox")
        harness.setAutomaticBackup(false)
        verify(!box.checked)
        mouseClick(box)
        verify(cPreferences.enableAutomaticBackup)
        mouseClick(box)
        verify(!cPreferences.enableAutomaticBackup)

        const link = findChild(settings, "locationLink")
        compare(link.folder, harness.backupFolder())
        verify(link.text.indexOf(harness.backupFolder()) >= 0, link.text)
        const current = harness.backupFolder()
        const root = current.replace(/Backups\/$/, "")
        // Without a current folder there is nothing to move: the setting stays.
        harness.setDialogAnswer(root + "first")
        mouseClick(findChild(settings, "changeLocationButton"))
        compare(cPreferences.backupFolderPath, current)
        verify(harness.fileExists(root + "first/Backups"))

        verify(harness.makeArchive(archive))
        harness.setDialogAnswer(root + "elsewhere")
        mouseClick(findChild(settings, "changeLocationButton"))
        compare(cPreferences.backupFolderPath, root + "elsewhere/Backups/")
        compare(link.folder, root + "elsewhere/Backups/")
        verify(harness.fileExists(root + "elsewhere/Backups/" + archive))
        verify(harness.fileExists(current + archive))
    }

    Component { id: plainText; TextEdit { textFormat: TextEdit.RichText } }
    Component { id: styledText; Text { textFormat: Text.StyledText } }
    Component { id: literalText; Text { textFormat: Text.PlainText } }

    // A folder whose name holds markup, entities or an apostrophe shows as it is named.
    function test_locationShowsTheFolderNameLiterally() {
        const settings = createSettings()
        const link = findChild(settings, "locationLink")
        const folder = harness.backupFolder().replace(/Backups\/$/, "") + "R&D &lt;b&gt;bold&amp; O'Neil/Backups/"
        cPreferences.backupFolderPath = folder
        compare(link.folder, folder)
        const shown = createTemporaryObject(plainText, testCase, { text: link.text })
        compare(shown.getText(0, shown.length), folder)
        // The label itself is StyledText, which knows fewer entities than RichText: an entity it
        // does not decode shows as its own characters and the label grows.
        const styled = createTemporaryObject(styledText, testCase, { text: link.text, font: link.font })
        const literal = createTemporaryObject(literalText, testCase, { text: folder, font: link.font })
        compare(styled.implicitWidth, literal.implicitWidth)
    }

    function test_listingLeavesAMissingFolderAlone() {
        const open = openList()
        verify(!harness.folderExists())
        compare(findChild(open.list, "archiveList").count, 0)
    }

    function test_backUpNowRunsUntilTheCoreAnswers() {
        verify(harness.makeArchive(archive))
        const open = openList()
        tryCompare(findChild(open.list, "archiveList"), "count", 1)
        const button = findChild(open.list, "backUpNowButton")
        verify(button.enabled)
        mouseClick(button)
        compare(harness.sent("backup/autobackup_all_vault"), 1)
        const data = harness.lastCommand("backup/autobackup_all_vault").data
        compare(data.meta.backuptype, "manual")
        verify(data.path.indexOf(harness.backupFolder()) === 0)
        verify(/-1_vault-3_items-manual\.kelvrabackup$/.test(data.path), data.path)
        verify(cAutoBackupManager.running)
        verify(!button.enabled)
        harness.inject("notification_autobackup_all_vaults", "backup", { success: true, meta: data.meta })
        verify(!cAutoBackupManager.running)
        verify(button.enabled)
        verify(!findChild(open.list, "backupFailure").visible)
    }

    function test_failedBackupIsShown_data() {
        return [ { tag: "refused by the core", refused: true },
                 { tag: "archive not written", refused: false } ]
    }

    function test_failedBackupIsShown(row) {
        if (row.refused)
            harness.reply("backup/autobackup_all_vault", { success: false, error_code: -1 })
        const open = openList()
        const button = findChild(open.list, "backUpNowButton")
        mouseClick(button)
        if (!row.refused)
            harness.inject("notification_autobackup_all_vaults", "backup",
                           { success: false, meta: { backuptype: "manual", refreshModel: false } })
        verify(!cAutoBackupManager.running)
        verify(button.enabled)
        compare(findChild(open.list, "backupFailure").text, "The backup could not be made.")
        // Nothing is left waiting: the next request goes out.
        harness.reply("backup/autobackup_all_vault", { success: true })
        mouseClick(button)
        compare(harness.sent("backup/autobackup_all_vault"), 2)
        verify(cAutoBackupManager.running)
        verify(!findChild(open.list, "backupFailure").visible)
    }

    function test_emptyVaultsOfferNoBackup() {
        harness.setVaults([{ vault_uuid: "primary", vault_name: "Main", vault_items_count: 0, vault_att_count: 0 }])
        const open = openList()
        verify(!findChild(open.list, "backUpNowButton").enabled)
    }

    function test_deleteAsksFirst() {
        verify(harness.makeArchive(archive))
        const open = openList()
        tryVerify(function () { return archiveRows(open.list).length === 1 })
        mouseClick(findChild(archiveRows(open.list)[0], "deleteArchiveButton"))
        const question = findChild(open.list, "deleteConfirm")
        tryCompare(question, "opened", true)
        verify(harness.fileExists(harness.backupFolder() + archive))
        question.accept()
        verify(!harness.fileExists(harness.backupFolder() + archive))
        tryCompare(findChild(open.list, "archiveList"), "count", 0)
    }

    // A restore chosen in the list replaces all data, after a safety backup.
    function test_restoreFromTheListFollowsTheSafetyBackup() {
        verify(harness.makeArchive(archive))
        harness.reply("backup/get_backupinfo", { success: true, backup_temp_path: "/tmp/extracted",
            backup_info: [{ vault_uuid: "primary", vault_name: "Primary", vault_items_count: 3, have_keyfile: 0 }] })
        harness.reply("/restore_backup", { success: true })
        const open = openList()
        tryVerify(function () { return archiveRows(open.list).length === 1 })
        mouseClick(findChild(archiveRows(open.list)[0], "restoreArchiveButton"))
        tryCompare(open.stack, "busy", false)
        const restore = open.stack.currentItem
        compare(restore.objectName, "RestoreBackupPage")
        verify(restore.restoreFromBackups)
        tryCompare(restore, "reading", false)
        compare(harness.lastCommand("backup/get_backupinfo").data.path, harness.backupFolder() + archive)
        mouseClick(findChild(restore, "restoreContinueButton"))
        tryVerify(function () { return findChild(restore, "RestoreBackupFileValidatorPage") !== null })
        tryCompare(findChild(restore, "restoreStack"), "busy", false)
        const page = findChild(restore, "RestoreBackupFileValidatorPage")
        findChild(page, "passwordField").forceActiveFocus()
        keyClick("p")
        keyClick("w")
        mouseClick(findChild(page, "restoreButton"))
        compare(harness.sent("backup/autobackup_all_vault"), 1)
        compare(harness.lastCommand("backup/autobackup_all_vault").data.meta.backuptype, "restore")
        compare(harness.sent("/restore_backup"), 0)
        verify(findChild(page, "waitLabel").visible)
        harness.inject("notification_autobackup_all_vaults", "backup",
                       { success: true, meta: { backuptype: "restore", refreshModel: false } })
        tryCompare(page, "restored", true, 5000)
        compare(harness.lastSecret("/restore_backup"), "pw")
        const data = harness.lastCommand("/restore_backup").data
        compare(data.is_restore_from_backups, true)
        compare(data.backup_temp_path, "/tmp/extracted")
        // The core ends the replaced vaults' sync itself; the restored vaults keep their own link.
        compare(syncCommands(), [])
        const refreshes = harness.sent("master/get_all_vaults")
        mouseClick(findChild(page, "restoreButton"))
        tryCompare(open.stack, "depth", 1)
        compare(restored.count, 1)
        verify(harness.sent("master/get_all_vaults") > refreshes)
    }

    // With nothing in the vaults there is nothing to keep: the restore starts at once.
    function test_emptyVaultsAreReplacedWithoutASafetyBackup() {
        verify(harness.makeArchive(archive))
        harness.setVaults([{ vault_uuid: "primary", vault_name: "Main", vault_items_count: 0, vault_att_count: 0 }])
        harness.reply("backup/get_backupinfo", { success: true, backup_temp_path: "/tmp/extracted",
            backup_info: [{ vault_uuid: "primary", vault_name: "Primary", vault_items_count: 3, have_keyfile: 0 }] })
        harness.reply("/restore_backup", { success: true })
        const open = openList()
        tryVerify(function () { return archiveRows(open.list).length === 1 })
        mouseClick(findChild(archiveRows(open.list)[0], "restoreArchiveButton"))
        tryCompare(open.stack, "busy", false)
        const restore = open.stack.currentItem
        tryCompare(restore, "reading", false)
        mouseClick(findChild(restore, "restoreContinueButton"))
        tryVerify(function () { return findChild(restore, "RestoreBackupFileValidatorPage") !== null })
        tryCompare(findChild(restore, "restoreStack"), "busy", false)
        const page = findChild(restore, "RestoreBackupFileValidatorPage")
        mouseClick(findChild(page, "restoreButton"))
        tryCompare(page, "restored", true, 5000)
        compare(harness.sent("backup/autobackup_all_vault"), 0)
        verify(!gBackupRestoreHandler.restoringAllVaults)
        compare(harness.lastCommand("/restore_backup").data.is_restore_from_backups, true)
        compare(syncCommands(), [])
    }

    // A wrong password replaces nothing, so every vault keeps its sync set-up.
    function test_wrongPasswordKeepsTheSyncSetUp() {
        verify(harness.makeArchive(archive))
        harness.setVaults([{ vault_uuid: "primary", vault_name: "Main", vault_items_count: 0, vault_att_count: 0 }])
        harness.reply("backup/get_backupinfo", { success: true, backup_temp_path: "/tmp/extracted",
            backup_info: [{ vault_uuid: "primary", vault_name: "Primary", vault_items_count: 3, have_keyfile: 0 }] })
        harness.reply("/restore_backup", { success: false, error_code: -991, error: "Invalid credentials" })
        const open = openList()
        tryVerify(function () { return archiveRows(open.list).length === 1 })
        mouseClick(findChild(archiveRows(open.list)[0], "restoreArchiveButton"))
        tryCompare(open.stack, "busy", false)
        const restore = open.stack.currentItem
        tryCompare(restore, "reading", false)
        mouseClick(findChild(restore, "restoreContinueButton"))
        tryVerify(function () { return findChild(restore, "RestoreBackupFileValidatorPage") !== null })
        tryCompare(findChild(restore, "restoreStack"), "busy", false)
        const page = findChild(restore, "RestoreBackupFileValidatorPage")
        mouseClick(findChild(page, "restoreButton"))
        tryCompare(page, "busy", false, 5000)
        compare(findChild(page, "failureLabel").text, "Incorrect Password.")
        compare(harness.sent("/restore_backup"), 1)
        compare(syncCommands(), [])

        // Nor does the restore that the next try with the right password brings.
        harness.reply("/restore_backup", { success: true })
        mouseClick(findChild(page, "restoreButton"))
        tryCompare(page, "restored", true, 5000)
        compare(syncCommands(), [])
    }

    function test_failedSafetyBackupRestoresNothing() {
        verify(harness.makeArchive(archive))
        harness.reply("backup/get_backupinfo", { success: true, backup_temp_path: "/tmp/extracted",
            backup_info: [{ vault_uuid: "primary", vault_name: "Primary", vault_items_count: 3, have_keyfile: 0 }] })
        harness.reply("backup/autobackup_all_vault", { success: false, error_code: -1 })
        const open = openList()
        tryVerify(function () { return archiveRows(open.list).length === 1 })
        mouseClick(findChild(archiveRows(open.list)[0], "restoreArchiveButton"))
        tryCompare(open.stack, "busy", false)
        const restore = open.stack.currentItem
        tryCompare(restore, "reading", false)
        mouseClick(findChild(restore, "restoreContinueButton"))
        tryVerify(function () { return findChild(restore, "RestoreBackupFileValidatorPage") !== null })
        tryCompare(findChild(restore, "restoreStack"), "busy", false)
        const page = findChild(restore, "RestoreBackupFileValidatorPage")
        mouseClick(findChild(page, "restoreButton"))
        compare(harness.sent("/restore_backup"), 0)
        verify(!cAutoBackupManager.running)
        compare(findChild(page, "failureLabel").text,
                "Your current data could not be backed up, so nothing was restored.")
        verify(!page.busy)
    }
}
