import QtQuick 2.12
import QtQuick.Controls 2.3
import QtTest 1.2

// The import screens over the real import controller, a scripted helper
// program and the scripted core: what the helper and the core answer is
// what the screens show.
TestCase {
    id: testCase
    name: "ImportScreens"
    when: windowShown
    visible: true
    width: 800
    height: 1000

    property var importComponent: Qt.createComponent("qrc:/qml/tools/import/ImportPage.qml")
    readonly property string twoItems: '{"error":false,"folders":[],"items":[{"title":"A"},{"title":"B"}]}'

    function init() {
        harness.reset()
        harness.setVaults([{ vault_uuid: "primary", vault_name: "Main", vault_items_count: 3, vault_att_count: 0 },
                           { vault_uuid: "v-work", vault_name: "Work", vault_items_count: 1, vault_att_count: 0 }])
        harness.setAutomaticBackup(false)
        harness.setDialogAnswer("/home/user/export.csv")
    }

    function openSource(name) {
        const page = createTemporaryObject(importComponent, testCase, { width: 800, height: 1000 })
        verify(page !== null, importComponent.errorString())
        tryVerify(function () { return findChild(page, "source_" + name) !== null }, 5000, name)
        mouseClick(findChild(page, "source_" + name))
        tryVerify(function () {
            const chooser = findChild(page, "FileChooser")
            return chooser !== null && chooser.StackView.status === StackView.Active
        })
        return { page: page, chooser: findChild(page, "FileChooser") }
    }

    function readFile(chooser) {
        mouseClick(findChild(chooser, "pickButton"))
        compare(chooser.importer.fileurl, "/home/user/export.csv")
        mouseClick(findChild(chooser, "continueButton"))
        tryCompare(chooser.importer, "running", false)
    }

    function test_preformattedCsvNamesItsFormatsPage() {
        const open = openSource("Pre-formatted CSV")
        const link = findChild(open.chooser, "csvFormatsLink")
        verify(link.visible)
        verify(link.text.indexOf(">See CSV Formats<") >= 0, link.text)
        verify(link.text.indexOf("href='" + open.chooser.importer.csvFormatsUrl + "'") >= 0, link.text)
        verify(/^https:\/\//.test(open.chooser.importer.csvFormatsUrl))
        compare(open.chooser.importer.shortName, "generic-csv-login")
        compare(findChild(open.chooser, "pickButton").text, "Select CSV File")

        const other = openSource("Chrome Browser")
        verify(!findChild(other.chooser, "csvFormatsLink").visible)
        compare(findChild(other.chooser, "pickButton").text, "Select File")
    }

    // Choosing "Other Miscellaneous" shows its note in a place kept for it: the file row stays put.
    function test_othersNoteMovesNoRow() {
        const open = openSource("Pre-formatted CSV")
        const pick = findChild(open.chooser, "pickButton")
        const before = pick.mapToItem(open.page, 0, 0).y
        const formats = findChild(open.chooser, "formatBox")
        mouseClick(formats)
        tryVerify(function () { return formats.popup.opened })
        // The last entry, chosen as a person does from the open list.
        formats.popup.contentItem.positionViewAtEnd()
        const entry = formats.popup.contentItem.itemAtIndex(formats.count - 1)
        verify(entry)
        compare(entry.text, "Other Miscellaneous")
        mouseClick(entry)
        tryVerify(function () { return !formats.popup.visible })
        compare(open.chooser.importer.shortName, "generic-csv-other")
        // The layout places its rows anew on the next frame.
        waitForRendering(open.chooser)
        compare(pick.mapToItem(open.page, 0, 0).y, before)
        const note = findChild(open.chooser, "othersNote")
        verify(note.visible && note.opacity === 1)
    }

    function test_helperFailuresStayOnTheChooser_data() {
        return [
            { tag: "warning on standard error", script: "echo oops >&2; exit 3", text: "Something went wrong. Error -9992" },
            { tag: "unknown importer", script: "echo 'Module name must be as same as importer class name in lower case'; exit 1",
              text: "Nothing to Import." },
            { tag: "no items", script: "echo '{\"error\":true,\"items\":[]}'", text: "Nothing to Import." }
        ]
    }

    function test_helperFailuresStayOnTheChooser(row) {
        verify(harness.setHelper(row.script))
        const open = openSource("Chrome Browser")
        readFile(open.chooser)
        const error = findChild(open.chooser, "errorLabel")
        tryVerify(function () { return error.visible })
        compare(error.text, row.text)
        compare(findChild(open.page, "ImportFilePage"), null)
        compare(harness.sent("import_export/import"), 0)
    }

    function readyPage(open) {
        verify(harness.setHelper("printf '%s\\n' '" + twoItems + "'"))
        readFile(open.chooser)
        tryVerify(function () { return findChild(open.page, "ImportFilePage") !== null })
        const ready = findChild(open.page, "ImportFilePage")
        tryVerify(function () { return ready.StackView.status === StackView.Active })
        compare(findChild(ready, "countLabel").text, "2 items found.")
        return ready
    }

    function test_importReportsTheCoresAnswer_data() {
        return [
            { tag: "imported", reply: { success: true }, popup: true, error: "" },
            { tag: "refused", reply: { success: false, error: "Vault is locked.", error_code: -1 }, popup: false,
              error: "Something went wrong. Error -1" }
        ]
    }

    function test_importReportsTheCoresAnswer(row) {
        harness.reply("import_export/import", row.reply)
        const open = openSource("Chrome Browser")
        const ready = readyPage(open)
        const vaultBox = findChild(ready, "vaultBox")
        verify(vaultBox.visible)
        vaultBox.currentIndex = vaultBox.find("Work")
        mouseClick(findChild(ready, "importButton"))
        tryCompare(ready.importer, "running", false, 5000)
        compare(harness.sent("import_export/import"), 1)
        const sent = harness.lastCommand("import_export/import")
        compare(sent.vault_uuid, "v-work")
        compare(sent.data.import_export_data_folder_name, "Chrome Browser")
        compare(JSON.parse(sent.data.import_export_data).items.length, 2)
        const popup = findChild(ready, "successPopup")
        tryCompare(popup, "opened", row.popup)
        compare(findChild(ready, "importError").text, row.error)
        if (row.popup)
            compare(findChild(ready, "successText").text, "2 items have been successfully imported into \"Work\" Vault.")
    }

    // The document stays after a refusal: "Continue" sends it again.
    function test_refusedImportCanBeTriedAgain() {
        harness.reply("import_export/import", { success: false, error_code: -1 })
        const ready = readyPage(openSource("Chrome Browser"))
        const button = findChild(ready, "importButton")
        mouseClick(button)
        tryCompare(ready.importer, "running", false, 5000)
        compare(findChild(ready, "importError").text, "Something went wrong. Error -1")
        verify(button.enabled)
        harness.reply("import_export/import", { success: true })
        mouseClick(button)
        tryCompare(findChild(ready, "successPopup"), "opened", true, 5000)
        compare(harness.sent("import_export/import"), 2)
        compare(JSON.parse(harness.lastCommand("import_export/import").data.import_export_data).items.length, 2)
    }

    function test_importWaitsForItsBackup_data() {
        return [
            { tag: "written", accepted: true, written: true, imported: 1, error: "" },
            { tag: "failed", accepted: true, written: false, imported: 0,
              error: "Your current data could not be backed up, so nothing was imported." },
            { tag: "refused", accepted: false, written: false, imported: 0,
              error: "Your current data could not be backed up, so nothing was imported." }
        ]
    }

    function test_importWaitsForItsBackup(row) {
        harness.setAutomaticBackup(true)
        harness.reply("backup/autobackup_all_vault", { success: row.accepted })
        harness.reply("import_export/import", { success: true })
        const ready = readyPage(openSource("Chrome Browser"))
        mouseClick(findChild(ready, "importButton"))
        compare(harness.sent("backup/autobackup_all_vault"), 1)
        compare(harness.lastCommand("backup/autobackup_all_vault").data.meta.backuptype, "import")
        if (row.accepted) {
            verify(ready.importer.running)
            compare(harness.sent("import_export/import"), 0)
            harness.inject("notification_autobackup_all_vaults", "backup",
                           { success: row.written, meta: { backuptype: "import", refreshModel: false } })
        }
        tryCompare(ready.importer, "running", false, 5000)
        compare(harness.sent("import_export/import"), row.imported)
        compare(findChild(ready, "importError").text, row.error)
        tryCompare(findChild(ready, "successPopup"), "opened", row.imported === 1)
    }
}
