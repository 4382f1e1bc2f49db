import QtQuick 2.12
import QtQuick.Controls 2.3
import QtTest 1.2

// The restore screens with an archive the user picks: its vaults, the
// password page and the core's answers, over the real restore controller
// and the scripted core.
TestCase {
    id: testCase
    name: "RestoreScreens"
    when: windowShown
    visible: true
    width: 800
    height: 600

    property var pageComponent: Qt.createComponent("qrc:/qml/tools/restore/RestoreBackupPage.qml")
    readonly property var twoVaults: [
        { vault_uuid: "primary", vault_name: "Primary", vault_items_count: 4, have_keyfile: 0 },
        { vault_uuid: "v-work", vault_name: "Work", vault_items_count: 2, have_keyfile: 1 } ]

    SignalSpy { id: allRestored; signalName: "restoredFromBackups" }
    SignalSpy { id: created; signalName: "vaultCreated" }
    SignalSpy { id: back; signalName: "backPressed" }

    function init() {
        harness.reset()
        harness.setDialogAnswer("/home/user/archive.kelvrabackup")
        harness.reply("backup/get_backupinfo", { success: true, backup_temp_path: "/tmp/extracted", backup_info: twoVaults })
    }

    function createPage(properties) {
        const props = properties || {}
        props.width = 800
        props.height = 600
        const page = createTemporaryObject(pageComponent, testCase, props)
        verify(page !== null, pageComponent.errorString())
        for (const spy of [allRestored, created, back]) {
            spy.clear()
            spy.target = page
        }
        return page
    }

    function pickArchive(page) {
        mouseClick(findChild(page, "selectFileButton"))
        tryCompare(page, "reading", false)
    }

    function passwordPage(page) {
        mouseClick(findChild(page, "restoreContinueButton"))
        tryVerify(function () { return findChild(page, "RestoreBackupFileValidatorPage") !== null })
        tryCompare(findChild(page, "restoreStack"), "busy", false)
        return findChild(page, "RestoreBackupFileValidatorPage")
    }

    function typePassword(validator, text) {
        findChild(validator, "passwordField").forceActiveFocus()
        for (let i = 0; i < text.length; ++i)
            keyClick(text.charAt(i))
    }

    function vaultRow(page, name) {
        const list = findChild(page, "archiveVaults")
        for (let i = 0; i < list.contentItem.children.length; ++i) {
            const row = list.contentItem.children[i]
            if (row.text !== undefined && row.text.indexOf(name + " (") === 0)
                return row
        }
        return null
    }

    function test_unusableFilesAreReported_data() {
        return [ { tag: "not an archive", reply: { success: false, error_code: -994 }, text: "Invalid File." },
                 { tag: "foreign archive", reply: { success: false, error_code: -995 }, text: "Invalid backup file." },
                 { tag: "core failure", reply: { success: false, error_code: -1, error: "Path not found in data." },
                   text: "Internal error: Path not found in data." } ]
    }

    function test_unusableFilesAreReported(row) {
        harness.reply("backup/get_backupinfo", row.reply)
        const page = createPage()
        pickArchive(page)
        compare(harness.dialogFilters(), ["Kelvra Files (*.kelvrabackup *.db *.tarnova)", "All Files (*)"])
        compare(harness.lastCommand("backup/get_backupinfo").data.path, "/home/user/archive.kelvrabackup")
        compare(findChild(page, "problemLabel").text, row.text)
        verify(!findChild(page, "restoreContinueButton").enabled)
    }

    // From a picked file every vault replaces the current data at once: no safety backup.
    function test_allVaultsFromAPickedFile() {
        harness.reply("/restore_backup", { success: false, error_code: -991, error: "Invalid credentials" })
        const page = createPage()
        pickArchive(page)
        compare(findChild(page, "choiceText").text, "You are about to restore 2 vaults.")
        verify(findChild(page, "replaceWarning").visible)
        const validator = passwordPage(page)
        compare(findChild(validator, "promptLabel").text, "Please provide the Master Password of the backup file.")
        verify(!findChild(validator, "saveBox").visible)
        typePassword(validator, "secret")
        mouseClick(findChild(validator, "restoreButton"))
        tryCompare(validator, "busy", false, 5000)
        compare(findChild(validator, "failureLabel").text, "Incorrect Password.")
        compare(harness.sent("backup/autobackup_all_vault"), 0)
        // A picked file is no automatic backup: the sync state stays.
        compare(harness.sent("sync/erase_all"), 0)
        compare(harness.lastSecret("/restore_backup"), "secret")
        const data = harness.lastCommand("/restore_backup").data
        compare(data.welcome, true)
        compare(data.is_restore_from_backups, false)
        compare(data.backup_info.length, 2)
        verify(data.keyfile === undefined)

        harness.reply("/restore_backup", { success: true })
        mouseClick(findChild(validator, "restoreButton"))
        tryCompare(validator, "restored", true, 5000)
        verify(findChild(validator, "restoredLabel").visible)
        compare(findChild(validator, "restoreButton").text, "Done")
        mouseClick(findChild(validator, "restoreButton"))
        compare(allRestored.count, 1)
        compare(allRestored.signalArguments[0][0], true)
    }

    Component { id: literalText; Text { textFormat: Text.PlainText } }

    // Drawn as wide as the same characters in plain text: markup in the text is not obeyed.
    function drawnLiterally(label, expected) {
        const literal = createTemporaryObject(literalText, testCase, { text: expected, font: label.font })
        return label.text === expected && Math.abs(label.implicitWidth - literal.implicitWidth) < 1
    }

    // Vault names come from the archive and are shown as written, never as markup.
    function test_archiveVaultNamesAreShownLiterally() {
        const name = "<b>Team</b> &amp; <i>R&D</i>"
        harness.reply("backup/get_backupinfo", { success: true, backup_temp_path: "/tmp/extracted", backup_info: [
            { vault_uuid: "v-team", vault_name: name, vault_items_count: 3, have_keyfile: 0 },
            { vault_uuid: "v-work", vault_name: "Work", vault_items_count: 2, have_keyfile: 0 } ] })
        const page = createPage({ vaultName: "Office" })
        pickArchive(page)
        tryVerify(function () { return vaultRow(page, name) !== null })
        const row = vaultRow(page, name)
        verify(drawnLiterally(row.contentItem, name + " (3)"))
        mouseClick(row)
        const validator = passwordPage(page)
        verify(drawnLiterally(findChild(validator, "promptLabel"),
                              "Please provide the password of the \"" + name + "\" vault."))
        const saveText = findChild(validator, "saveBoxText")
        verify(saveText.text.indexOf(name) > 0)
        const literal = createTemporaryObject(literalText, testCase, { text: saveText.text, font: saveText.font })
        fuzzyCompare(saveText.implicitWidth, literal.implicitWidth + saveText.leftPadding, 1)
    }

    function test_oneVaultIntoANewVault_data() {
        return [ { tag: "wrong key file", code: -992, text: "Invalid Password or Keyfile." },
                 { tag: "other failure", code: -5, text: "Something went wrong. Error -5" } ]
    }

    function test_oneVaultIntoANewVault(row) {
        harness.reply("backup/restore_backup", { success: false, error_code: row.code })
        const page = createPage({ vaultName: "Office" })
        pickArchive(page)
        compare(findChild(page, "choiceText").text, "Please select the vault you want to restore in \"Office\".")
        verify(!findChild(page, "replaceWarning").visible)
        tryVerify(function () { return vaultRow(page, "Work") !== null })
        mouseClick(vaultRow(page, "Work"))
        compare(gBackupRestoreHandler.selectedBackupUUID, "v-work")
        const validator = passwordPage(page)
        compare(findChild(validator, "promptLabel").text, "Please provide the password and the Keyfile of \"Work\" vault.")
        harness.setDialogAnswer("/home/user/work.kelvrakey")
        mouseClick(findChild(validator, "keyfileButton"))
        compare(harness.dialogFilters(), ["Kelvra Keyfile (*.kelvrakey)"])
        compare(findChild(validator, "keyfileField").text, "/home/user/work.kelvrakey")
        mouseClick(findChild(validator, "saveBox"))
        typePassword(validator, "pw")
        mouseClick(findChild(validator, "restoreButton"))
        tryCompare(validator, "busy", false, 5000)
        compare(findChild(validator, "failureLabel").text, row.text)
        const command = harness.lastCommand("backup/restore_backup")
        compare(command.vault_uuid, "v-work")
        // The archive's vault becomes the new vault named on the page before.
        compare(command.data.vault_name, "Office")
        compare(command.data.save_mp_as_item, true)
        compare(command.data.keyfile, "/home/user/work.kelvrakey")
        compare(harness.lastSecret("backup/restore_backup"), "pw")

        harness.reply("backup/restore_backup", { success: true })
        mouseClick(findChild(validator, "restoreButton"))
        tryCompare(validator, "restored", true, 5000)
        mouseClick(findChild(validator, "restoreButton"))
        compare(created.count, 1)
        compare(allRestored.count, 0)
    }

    function test_oneVaultArchiveNamesItsTarget() {
        harness.reply("backup/get_backupinfo", { success: true, backup_temp_path: "/tmp/extracted",
                                                 backup_info: [twoVaults[0]] })
        const page = createPage({ vaultName: "Office" })
        pickArchive(page)
        compare(findChild(page, "choiceText").text, "The following vault will be restored in \"Office\".")
        const validator = passwordPage(page)
        compare(findChild(validator, "promptLabel").text, "Please provide the password of the \"Primary\" vault.")
        verify(findChild(validator, "saveBox").text.indexOf("\"Kelvra Vault-Primary\"") > 0)
    }

    // While the restore waits for its safety backup the page cannot be left.
    function test_backLeavesOnlyWhenNoRestoreRuns() {
        harness.setVaults([{ vault_uuid: "primary", vault_name: "Main", vault_items_count: 3, vault_att_count: 0 }])
        harness.reply("backup/autobackup_all_vault", { success: true })
        const page = createPage({ backupFilePath: "/backups/archive.kelvrabackup", restoreFromBackups: true })
        tryCompare(page, "reading", false)
        verify(!findChild(page, "selectFileButton").visible)
        const validator = passwordPage(page)
        typePassword(validator, "pw")
        mouseClick(findChild(validator, "restoreButton"))
        verify(validator.busy)
        mouseClick(findChild(page, "restoreBackButton"))
        tryCompare(findChild(page, "restoreBusyNote"), "opened", true)
        verify(findChild(page, "RestoreBackupFileValidatorPage") !== null)
        findChild(page, "restoreBusyNote").close()
        harness.inject("notification_autobackup_all_vaults", "backup",
                       { success: true, meta: { backuptype: "restore", refreshModel: false } })
        tryCompare(validator, "busy", false, 5000)
        mouseClick(findChild(page, "restoreBackButton"))
        tryVerify(function () { return findChild(page, "RestoreBackupFileValidatorPage") === null })
        mouseClick(findChild(page, "restoreBackButton"))
        compare(back.count, 1)
    }
}
