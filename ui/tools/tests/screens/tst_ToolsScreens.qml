import QtQuick 2.12
import QtQuick.Controls 2.3
import QtTest 1.2
import Kelvra 1.0
import "../../../../qml/tools/generator"
import "../../../../qml/tools/generator/GeneratorLaunchType.js" as LaunchType
import "../../../../qml/tools/export"
import "../../../../qml/tools/print"
import "../../../../qml/tools/pwned"
import "../../../../qml/tools/share"
import "../../../../qml/tests"
import "../../../../qml/globals"
import "../../../../qml/globals/links.js" as LinkText
import "../../../../qml/components/tools"
import "../../../../qml/tools/qr"
import "../../../../qml/items"
import "../../../../qml/helper"

// The tools screens over their real back ends on a scripted core.
Item {
    id: root
    width: 800
    height: 700

    Component { id: generatorPage; GeneratorPage {} }
    Component { id: generatorPopup; GeneratorPopup {} }
    Component { id: exportPage; ExportPage {} }
    Component { id: printPage; PrintPage {} }
    Component { id: checkAllPage; PwnedCheckAllPage {} }
    Component { id: singlePage; PwnedSinglePage {} }
    Component { id: sharedItemPopup; SharedItemPopup { width: 600; height: 500 } }
    Component { id: fieldChooser; FieldChooserPage {} }
    Component { id: finalPage; FinalSharePage {} }
    Component { id: stackComponent; StackView { width: 600; height: 600 } }
    Component { id: placeholder; Item {} }
    Component { id: gateComponent; MasterPasswordGate {} }
    // Stands in for the master-password page: reports what the test says.
    Component { id: passwordPageStandIn; Item { signal result(bool isAuthenticated, string identifier) } }
    Component { id: keyFilePage; VaultKeyFilePage { width: 400; height: 500 } }
    Component { id: detailPage; ItemDetailPage { width: 400; height: 500 } }
    Component { id: editPage; ItemEditPage { width: 400; height: 500 } }
    Component { id: addKeyPage; AddPassphrase { width: 400; height: 500 } }
    Component { id: sharingSettings; SharingSettings {} }
    Component { id: changePasswordPage; ChangePwdHelper { width: 360; height: 500 } }

    Component { id: fakeChangeHandler; StandInChangePwdHandler {} }

    property QtObject gMainListModel: StandInMainListModel {}
    Component { id: printPopup; PrintPopup { width: 600; height: 600 } }
    Component { id: exportPopup; ExportPopUpPage {} }

    StandInActions { id: gActions }
    UIState { id: gUIState }

    // The main page stack other screens push the tools' pages on.
    StandInRootItem {
        id: gRootItem
        z: 1
        width: 600
        height: 600
    }
    readonly property StackView gPageStack: gRootItem.gPageStack

    Component { id: fakeDetail; StandInDetailModel {} }

    Component { id: fakeEdit; StandInEditModel {} }

    TestCase {
        name: "ToolsScreens"
        when: windowShown

        function findChild(item, name) {
            if (!item)
                return null
            if (item.objectName === name)
                return item
            const children = item.children || []
            for (let i = 0; i < children.length; ++i) {
                const found = findChild(children[i], name)
                if (found)
                    return found
            }
            if (item.contentItem && item.contentItem !== item) {
                const inner = findChild(item.contentItem, name)
                if (inner)
                    return inner
            }
            return null
        }

        function init() {
            scriptedCore.reply("generator/update_recipe", { success: true })
            scriptedCore.reply("generator/add_history", { success: true })
            scriptedCore.reply("generator/generate", { success: true, generated: {
                password: "enc:alpha-beta-gamma", strength: { score: 4 } } })
        }

        function test_generatorShowsCopiesAndRemembersOnClose() {
            const page = createTemporaryObject(generatorPage, root, { width: 400, height: 600 })
            verify(page)
            compare(findChild(page, "secretLabel").text, "alpha-beta-gamma")
            compare(findChild(page, "strengthLabel").text, "Excellent")
            compare(findChild(page, "resultActionButton").text, "Copy")
            const copies = gClipboardManager.copies
            mouseClick(findChild(page, "resultActionButton"))
            compare(gClipboardManager.copies, copies + 1)
            compare(gClipboardManager.lastText, "alpha-beta-gamma")
            verify(page.saveHistory)
            const added = scriptedCore.count("generator/add_history")
            page.close()
            compare(scriptedCore.count("generator/add_history"), added + 1)
            compare(scriptedCore.lastData("generator/add_history").value, "enc:alpha-beta-gamma")
        }

        // Every opening has a generator of its own (the saved recipe read again, a new password),
        // and a password copied before Escape goes into the history once.
        function test_generatorPopupIsNewEachOpeningAndRecordsACopyOnEscape() {
            const popup = createTemporaryObject(generatorPopup, root)
            const recipes = scriptedCore.count("generator/get_recipe")
            const made = scriptedCore.count("generator/generate")
            popup.open()
            tryVerify(function () { return popup.opened })
            compare(scriptedCore.count("generator/get_recipe"), recipes + 1)
            compare(scriptedCore.count("generator/generate"), made + 1)
            const added = scriptedCore.count("generator/add_history")
            mouseClick(findChild(popup.contentItem, "resultActionButton"))
            keyClick(Qt.Key_Escape)
            tryVerify(function () { return !popup.visible })
            compare(scriptedCore.count("generator/add_history"), added + 1)
            compare(scriptedCore.lastData("generator/add_history").value, "enc:alpha-beta-gamma")

            popup.open()
            tryVerify(function () { return popup.opened })
            compare(scriptedCore.count("generator/get_recipe"), recipes + 2)
            compare(scriptedCore.count("generator/generate"), made + 2)
            keyClick(Qt.Key_Escape)
            tryVerify(function () { return !popup.visible })
            compare(scriptedCore.count("generator/add_history"), added + 1, "nothing copied, nothing recorded")
        }

        // History → Clear on its page empties the history, and a password copied before stays out
        // of it when the generator closes.
        function test_historyClearedOnItsPageStaysEmpty() {
            scriptedCore.reply("generator/get_history", { success: true, history: [
                { value: "enc:older", domain: "", uuid: "h-1", updated_at: 1 }] })
            scriptedCore.reply("generator/delete_history", { success: true })
            const popup = createTemporaryObject(generatorPopup, root)
            popup.open()
            tryVerify(function () { return popup.opened })
            const generator = findChild(popup.contentItem, "GeneratorPage")
            const added = scriptedCore.count("generator/add_history")
            mouseClick(findChild(generator, "resultActionButton"))
            mouseClick(findChild(generator.header, "menuButton"))
            const entry = findMenuEntry(generator, "historyEntry")
            let last = null
            tryVerify(function () {
                const at = entry.mapToItem(null, 0, 0)
                const resting = entry.visible && last !== null && at.x === last.x && at.y === last.y
                last = at
                return resting
            })
            mouseClick(entry)
            let history = null
            tryVerify(function () { return (history = findChild(popup.contentItem, "HistoryPage")) !== null
                                           && !history.StackView.view.busy })
            const cleared = scriptedCore.count("generator/delete_history")
            mouseClick(findChild(history, "clearButton"))
            const question = resourceNamed(history, "clearQuestion")
            tryVerify(function () { return question.opened })
            mouseClick(findChild(question.footer, "clearContinue"))
            compare(scriptedCore.count("generator/delete_history"), cleared + 1)
            scriptedCore.reply("generator/get_history", { success: true, history: [] })
            tryVerify(function () { return generator.StackView.status === StackView.Active })
            mouseClick(findChild(generator.header, "backButton"))
            tryVerify(function () { return !popup.visible })
            compare(scriptedCore.count("generator/add_history"), added, "the copy made before the clearing came back")
        }

        function test_generatorSwitchesToRandomAndShowsTheFailure() {
            const page = createTemporaryObject(generatorPage, root, { width: 400, height: 600 })
            page.generator.uppercaseCount = 25
            mouseClick(findChild(page, "pronounceableSwitch"))
            verify(!page.generator.isPronounceable)
            compare(scriptedCore.lastData("generator/update_recipe").recipe.diceware, false)
            // The core refuses 27 guaranteed characters in a password of 4.
            scriptedCore.reply("generator/generate", { success: false })
            page.generator.length = 4
            compare(findChild(page, "secretLabel").text, "Password length is shorter than specified counts.")
            verify(!findChild(page, "resultActionButton").enabled)
        }

        // Symbols that read as markup are shown as the password holds them.
        function test_generatorShowsMarkupSymbolsAsText() {
            scriptedCore.reply("generator/generate", { success: true, generated: {
                password: "enc:ab<b>cd&lt;ef", strength: { score: 4 } } })
            const page = createTemporaryObject(generatorPage, root, { width: 400, height: 600 })
            const label = findChild(page, "secretLabel")
            compare(label.text, "ab<b>cd&lt;ef")
            const plain = createTemporaryQmlObject("import QtQuick 2.12; Text { textFormat: Text.PlainText }", root)
            plain.font = label.font
            plain.text = label.text
            fuzzyCompare(label.implicitWidth, plain.implicitWidth, 1)
        }

        function test_generatorFillsTheEditorWithProtectedData() {
            const page = createTemporaryObject(generatorPage, root, { width: 400, height: 600, launchType: LaunchType.edit })
            const spy = createTemporaryQmlObject("import QtTest 1.2; SignalSpy { signalName: \"filled\" }", root)
            spy.target = page
            compare(findChild(page, "resultActionButton").text, "Fill")
            mouseClick(findChild(page, "resultActionButton"))
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0], "enc:alpha-beta-gamma")
            verify(!page.saveHistory)
        }

        function test_exportRunsOnlyAfterTheGate() {
            scriptedCore.reply("import_export/export", { success: true, result: "{\"items\":[]}" })
            const page = createTemporaryObject(exportPage, root, { width: 440, height: 600 })
            page.controller.filePath = "/nonexistent-folder/out.json"
            const before = scriptedCore.count("import_export/export")
            mouseClick(findChild(page, "exportButton"))
            verify(findChild(page, "gateMissing").visible)
            compare(scriptedCore.count("import_export/export"), before)

            page.authenticate = function (action) { action() }
            mouseClick(findChild(page, "exportButton"))
            tryCompare(page.controller, "finished", true, 5000)
            compare(scriptedCore.count("import_export/export"), before + 1)
            // The folder does not exist: the page says the export failed.
            tryVerify(function () { return findChild(page, "exportMessage").text.indexOf("did not succeed") >= 0 })
            // The user can still leave.
            const done = findChild(page, "doneButton")
            verify(done.visible)
            const spy = createTemporaryQmlObject("import QtTest 1.2; SignalSpy { signalName: \"doneClicked\" }", root)
            spy.target = page
            mouseClick(done)
            compare(spy.count, 1)
        }

        function test_printCountsAndGates() {
            const page = createTemporaryObject(printPage, root, { width: 440, height: 440,
                                                                  selectedItems: [{ uuid: "a" }] })
            compare(findChild(page, "countText").text, "You are about to print 1 item in an unencrypted text format.")
            page.scope = 1
            compare(findChild(page, "countText").text, "No items found in the selected list.")
            page.listedItems = [{ uuid: "a" }, { uuid: "b" }]
            compare(findChild(page, "countText").text, "You are about to print 2 items in an unencrypted text format.")
            const before = scriptedCore.count("import_export/export_selected")
            mouseClick(findChild(page, "nextButton"))
            compare(scriptedCore.count("import_export/export_selected"), before)
            page.authenticate = function (action) { action() }
            scriptedCore.reply("import_export/export_selected", { success: true, result: "{}" })
            mouseClick(findChild(page, "nextButton"))
            tryVerify(function () { return scriptedCore.count("import_export/export_selected") === before + 1 }, 5000)
        }

        // The help link opens on the desktop; one the desktop cannot open is told.
        function test_checkHelpLinkTellsWhatDidNotOpen_data() {
            return [ { tag: "opened", opens: true }, { tag: "no browser", opens: false } ]
        }
        function test_checkHelpLinkTellsWhatDidNotOpen(row) {
            const told = []
            const tell = function (url) { told.push(url) }
            LinkText.setUnopenedHandler(tell)
            gUtilityWorker.opens = row.opens
            const page = createTemporaryObject(checkAllPage, root, { width: 440, height: 600 })
            const link = findChild(page, "learnMore")
            link.linkActivated(Links.compromisedPasswordHelp)
            gUtilityWorker.opens = false
            LinkText.clearUnopenedHandler(tell)
            compare(told, row.opens ? [] : [Links.compromisedPasswordHelp])
        }

        function test_checkAllShowsStatusAndProgress() {
            scriptedCore.reply("audit/get_pwned_status", { totalCount: 10, toCheckCount: 4 })
            scriptedCore.reply("audit/check_pwned_all", { totalCount: 4, toCheckCount: 4 })
            const page = createTemporaryObject(checkAllPage, root, { width: 440, height: 600 })
            compare(findChild(page, "statusText").text,
                    "Total Passwords: 10\nPasswords checked in last 24-Hours: 6\nNew passwords available to check: 4")
            mouseClick(findChild(page, "continueButton"))
            verify(page.handler.running)
            scriptedCore.inject("pwnd_partial_result", "audit", { error: false })
            compare(findChild(page, "progressText").text, "1 out of 4 passwords have been checked…")
            scriptedCore.reply("audit/get_pwned_status", { totalCount: 10, toCheckCount: 0, pwnedCount: 2 })
            scriptedCore.inject("pwnd_partial_finish", "audit", { error: false })
            verify(findChild(page, "resultText").visible)
            compare(findChild(page, "resultText").text,
                    "Total 2 out of 10 passwords have been found in the data breaches and must never be used.")
        }

        // An empty queue is over at once: every batch on the page shows its result, the second too.
        function test_checkAllShowsEachEmptyBatch() {
            scriptedCore.reply("audit/get_pwned_status", { totalCount: 5, toCheckCount: 0, pwnedCount: 0 })
            scriptedCore.reply("audit/check_pwned_all", { totalCount: 0, toCheckCount: 0 })
            const page = createTemporaryObject(checkAllPage, root, { width: 440, height: 600 })
            for (let batch = 1; batch <= 2; ++batch) {
                mouseClick(findChild(page, "scanAllButton"))
                verify(!page.handler.running, "batch " + batch)
                verify(findChild(page, "resultText").visible, "batch " + batch)
                compare(findChild(page, "resultText").text, "No password was found in any data breach.")
            }
            compare(scriptedCore.count("audit/check_pwned_all"), 2)
        }

        // A failed check shows the service's message, else the failure with its code, else the failure.
        function failureRows() {
            return [ { tag: "message", result: { error: true, error_code: 503, error_message: "Service unavailable" },
                       text: "Service unavailable" },
                     { tag: "code only", result: { error: true, error_code: 503, error_message: "" },
                       text: "Error occured while checking (error 503)." },
                     // An answer of the service that cannot be read.
                     { tag: "nothing", result: { error: true }, text: "Error occured while checking." },
                     // A reply body is shown as text: its markup breaks no line.
                     { tag: "markup", result: { error: true, error_code: 503, error_message: "Service<br>down" },
                       text: "Service<br>down" } ]
        }
        function test_singleCheckShowsEveryFailure_data() { return failureRows() }
        function test_singleCheckShowsEveryFailure(row) {
            scriptedCore.reply("audit/check_pwned", { uuid: "i-1" })
            const page = createTemporaryObject(singlePage, root, { width: 440, height: 600, itemUUID: "i-1",
                                                                   vaultUUID: "primary", fieldUID: "20" })
            mouseClick(findChild(page, "continueButton"))
            verify(page.handler.singleRunning)
            scriptedCore.inject("pwnd_result", "audit", row.result)
            const text = findChild(page, "resultText")
            verify(text.visible)
            compare(text.text, row.text)
            compare(text.lineCount, 1)
            verify(Qt.colorEqual(text.color, "#E30601"))
            compare(findChild(page, "continueButton").text, "Retry")
        }
        // A check the core refuses ends at once as a failure, never as "not found".
        function test_refusedSingleCheckIsAFailure() {
            scriptedCore.reply("audit/check_pwned", { success: false, error: "App is not opened.", error_code: -1 })
            const page = createTemporaryObject(singlePage, root, { width: 440, height: 600, itemUUID: "i-1",
                                                                   vaultUUID: "primary", fieldUID: "20" })
            mouseClick(findChild(page, "continueButton"))
            verify(!page.handler.singleRunning)
            compare(findChild(page, "resultText").text, "Error occured while checking (error -1).")
            compare(findChild(page, "continueButton").text, "Retry")
        }
        // The core tells a failure of the batch as a partial result; it ends a batch only on success.
        function test_checkAllShowsEveryFailure_data() { return failureRows() }
        function test_checkAllShowsEveryFailure(row) {
            scriptedCore.reply("audit/get_pwned_status", { totalCount: 3, toCheckCount: 3 })
            scriptedCore.reply("audit/check_pwned_all", { totalCount: 3, toCheckCount: 3 })
            const page = createTemporaryObject(checkAllPage, root, { width: 440, height: 600 })
            mouseClick(findChild(page, "continueButton"))
            scriptedCore.inject("pwnd_partial_result", "audit", row.result)
            verify(!page.handler.running)
            compare(findChild(page, "errorText").text, row.text)
            compare(findChild(page, "errorText").lineCount, 1)
            verify(findChild(page, "errorText").visible)
            verify(!findChild(page, "resultText").visible)
            verify(findChild(page, "retryButton").visible)
        }

        function test_sharedItemPopupFollowsTheImporter() {
            scriptedCore.scriptProtectedLink()
            gShareImporter.handleMessageReceivedFromURIScheme("kelvracard://share?data=x&tag=y")
            compare(gShareImporter.state, KelvraEnum.ShareImporterAskPassPhrase)
            const stack = createTemporaryObject(stackComponent, root)
            stack.push(placeholder)
            stack.push(sharedItemPopup)
            const popup = stack.currentItem
            tryVerify(function () { return findChild(popup, "keyField") !== null })
            // A stack takes no clicks while a page moves in.
            const pages = findChild(popup, "sharedItemPages")
            tryVerify(function () { return !stack.busy && !pages.busy })
            const keyField = findChild(popup, "keyField")
            const keysSaved = scriptedCore.count("sharing/add_shared_pwd")
            keyField.forceActiveFocus()
            keyField.text = "bad"
            mouseClick(findChild(popup, "continueButton"))
            tryVerify(function () { return findChild(popup, "wrongKeyLabel").visible })
            compare(scriptedCore.count("sharing/add_shared_pwd"), keysSaved)
            // The right key, kept for later under the sender's name.
            keyField.text = "s3cret"
            mouseClick(findChild(popup, "savePsk"))
            findChild(popup, "senderField").text = "  Anna"
            scriptedCore.reply("sharing/add_shared_pwd", { success: true })
            mouseClick(findChild(popup, "continueButton"))
            compare(scriptedCore.lastData("sharing/add_shared_pwd"), { title: "Anna", value: "enc:s3cret" })
            tryVerify(function () { return findChild(popup, "existsText") !== null })
            compare(findChild(popup, "existsText").text, "The item \"Bank\" already exists in Kelvra. What would you like to do?")
            scriptedCore.reply("share/share_import_link", { success: true })
            tryVerify(function () { return !pages.busy })
            mouseClick(findChild(popup, "updateButton"))
            compare(gShareImporter.state, KelvraEnum.ShareImporterStateNone)
            // The update goes over the existing item with the key that opened the share.
            const imported = scriptedCore.lastData("share/share_import_link")
            compare(imported.share_data_key, "enc:s3cret")
            compare(imported.share_data_options, [{ uuid: "i-1" }])
            tryCompare(stack, "depth", 1)
        }

        // A failed save keeps the pop-up open and says so; a second try saves and closes it.
        function test_failedShareSaveShows_data() {
            return [ { tag: "add", exists: false, button: "addButton" },
                     { tag: "update", exists: true, button: "updateButton" } ]
        }
        function test_failedShareSaveShows(row) {
            scriptedCore.reply("share/share_link", { success: true, exists: row.exists, title: "Bank", uuid: "i-1",
                                                     vault_uuid: "primary" })
            gShareImporter.handleMessageReceivedFromURIScheme("kelvracard://share?data=f&tag=g")
            const stack = createTemporaryObject(stackComponent, root)
            stack.push(placeholder)
            stack.push(sharedItemPopup)
            const popup = stack.currentItem
            const pages = findChild(popup, "sharedItemPages")
            tryVerify(function () { return findChild(popup, row.button) !== null && !stack.busy && !pages.busy })
            const before = scriptedCore.count("share/share_import_link")
            scriptedCore.reply("share/share_import_link", { success: false })
            mouseClick(findChild(popup, row.button))
            compare(scriptedCore.count("share/share_import_link"), before + 1)
            compare(stack.depth, 2)
            verify(gShareImporter.state !== KelvraEnum.ShareImporterStateNone)
            const error = findChild(popup, "importErrorText")
            verify(error.visible)
            compare(error.text, "The item could not be saved.")
            scriptedCore.reply("share/share_import_link", { success: true })
            mouseClick(findChild(popup, row.button))
            compare(scriptedCore.count("share/share_import_link"), before + 2)
            compare(gShareImporter.state, KelvraEnum.ShareImporterStateNone)
            compare(gShareImporter.importError, "")
            tryCompare(stack, "depth", 1)
        }

        // A shared item's title is shown as it came: its markup breaks no line.
        function test_sharedTitleIsShownAsText() {
            scriptedCore.reply("share/share_link", { success: true, exists: false, title: "A<br>B", uuid: "i-9", vault_uuid: "" })
            gShareImporter.handleMessageReceivedFromURIScheme("kelvracard://share?data=z&tag=q")
            compare(gShareImporter.state, KelvraEnum.ShareImporterAddItem)
            const stack = createTemporaryObject(stackComponent, root)
            stack.push(placeholder)
            stack.push(sharedItemPopup)
            const popup = stack.currentItem
            tryVerify(function () { return findChild(popup, "addText") !== null })
            const text = findChild(popup, "addText")
            verify(text.text.indexOf("\"A<br>B\"") > 0, text.text)
            // As wide as the whole sentence in one plain line, not as its longest rendered line.
            const plain = createTemporaryQmlObject("import QtQuick 2.12; Text { textFormat: Text.PlainText }", root)
            plain.font = text.font
            plain.text = text.text
            fuzzyCompare(text.implicitWidth, plain.implicitWidth, 1)
            gShareImporter.discardCurrentItem()
        }

        function settled(stack) { tryVerify(function () { return stack && !stack.busy }) }

        // The print pop-up counts and prints what the main list shows.
        function test_printPopupTakesTheMainListsItems() {
            const popup = createTemporaryObject(printPopup, root)
            const page = findChild(popup, "PrintPage")
            compare(findChild(page, "countText").text, "You are about to print 1 item in an unencrypted text format.")
            page.scope = 1
            compare(findChild(page, "countText").text, "You are about to print 2 items in an unencrypted text format.")
            scriptedCore.reply("import_export/export_selected", { success: true, result: "{}" })
            const before = scriptedCore.count("import_export/export_selected")
            page.authenticate = function (action) { action() }
            mouseClick(findChild(page, "nextButton"))
            tryVerify(function () { return scriptedCore.count("import_export/export_selected") === before + 1 }, 5000)
            verify(scriptedCore.lastData("import_export/export_selected").import_export_data_selected.indexOf("s-2") > 0)
        }

        // Export and print run only once the program's master-password page says yes.
        function test_gateRunsTheActionAfterTheMasterPassword() {
            const gate = createTemporaryObject(gateComponent, root)
            verify(gate.available, gate.component.errorString())
            gate.component = passwordPageStandIn
            gate.stack = createTemporaryObject(stackComponent, root)
            gate.stack.push(placeholder, {}, StackView.Immediate)
            let runs = 0
            gate.authenticator()(function () { ++runs })
            const page = gate.stack.currentItem
            compare(gate.stack.depth, 2)
            page.result(false, "")
            compare(runs, 0)
            compare(gate.stack.depth, 2)
            page.result(true, "")
            page.result(true, "")
            compare(runs, 1)
            compare(gate.stack.depth, 1)
        }

        // The vault list hands the page the key file the primary vault keeps.
        function test_keyFilePageDrawsTheVaultsKeyFile() {
            const key = "0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0"
            scriptedCore.secret("get_keyfile_for_vault", "v-2", key)
            const before = scriptedCore.count("secure/get_keyfile_for_vault")
            const page = createTemporaryObject(keyFilePage, root, { vaultUUID: "v-2" })
            compare(scriptedCore.count("secure/get_keyfile_for_vault"), before + 1)
            verify(page.keyfileModel)
            verify(page.qrsize > 21)
            const grid = findChild(page, "qrGrid")
            compare(grid.count, page.qrsize * page.qrsize)
            compare(grid.cellWidth, page.size)
            // Four light modules round the symbol on every side.
            compare(page.symbol.width, (page.qrsize + 8) * page.size)
            compare(page.symbol.height, page.symbol.width)
            compare(grid.x, 4 * page.size)
            compare(grid.y, 4 * page.size)
            compare(grid.width, page.qrsize * page.size)
            verify(Qt.colorEqual(page.symbol.color, "white"))
            const none = createTemporaryObject(keyFilePage, root, { vaultUUID: "v-3" })
            verify(!none.keyfileModel)
            compare(none.qrsize, 45)
        }

        // A password's menu on the item page opens the breach check of that field over the main
        // stack; other values offer no check.
        function valueMenu(label) {
            for (let i = 0; i < label.resources.length; ++i)
                if (label.resources[i].objectName === "valueMenu_" + label.objectName.slice("detailValue_".length))
                    return label.resources[i]
            return null
        }
        function menuEntry(menu, name) {
            for (let i = 0; i < menu.count; ++i)
                if (menu.itemAt(i).objectName === name)
                    return menu.itemAt(i)
            return null
        }
        function test_passwordMenuOpensTheBreachCheck() {
            gRootItem.gPageStack.clear(StackView.Immediate)
            const page = createTemporaryObject(detailPage, root, { detailModel: fakeDetail.createObject(root) })
            const userValue = findChild(page, "detailValue_username")
            const userMenu = valueMenu(userValue)
            waitForRendering(page)
            mouseClick(userValue, 5, 5, Qt.RightButton)
            tryVerify(function () { return userMenu.opened })
            verify(menuEntry(userMenu, "checkCompromisedEntry") !== null)
            verify(!menuEntry(userMenu, "checkCompromisedEntry").visible)
            userMenu.close()
            tryVerify(function () { return !userMenu.visible })
            const passwordValue = findChild(page, "detailValue_password")
            const menu = valueMenu(passwordValue)
            mouseClick(passwordValue, 5, 5, Qt.RightButton)
            tryVerify(function () { return menu.opened })
            const entry = menuEntry(menu, "checkCompromisedEntry")
            compare(entry.text, "Check If Compromised")
            verify(entry.visible)
            // The menu lays its entries out once it shows: click where the entry has come to rest.
            let last = null
            tryVerify(function () {
                const at = entry.mapToItem(null, 0, 0)
                const resting = last !== null && at.x === last.x && at.y === last.y
                last = at
                return resting
            })
            mouseClick(entry)
            settled(gRootItem.gPageStack)
            const popup = gRootItem.gPageStack.currentItem
            compare(popup.objectName, "PwnedCheckPopup")
            compare(popup.itemUUID, "i-1")
            compare(popup.vaultUUID, "v-1")
            compare(popup.fieldUID, "20")
            gRootItem.gPageStack.clear(StackView.Immediate)
        }

        // The export panel and the print pop-up over the main stack, as their menu entries push
        // them: the export panel names itself and closes; Escape leaves both.
        function test_exportAndPrintAreLeft() {
            gRootItem.gPageStack.clear(StackView.Immediate)
            gRootItem.gPageStack.push(placeholder, {}, StackView.Immediate)
            gRootItem.gPageStack.push(exportPopup)
            settled(gRootItem.gPageStack)
            const panel = gRootItem.gPageStack.currentItem
            compare(findChild(panel, "exportTitle").text, "Export")
            mouseClick(findChild(panel, "closeExportButton"))
            tryCompare(gRootItem.gPageStack, "depth", 1)
            for (const popup of [exportPopup, printPopup]) {
                gRootItem.gPageStack.push(popup)
                settled(gRootItem.gPageStack)
                keyClick(Qt.Key_Escape)
                tryCompare(gRootItem.gPageStack, "depth", 1)
                settled(gRootItem.gPageStack)
            }
            gRootItem.gPageStack.clear(StackView.Immediate)
        }

        // The item page opens the share of its own item over the main stack.
        function test_itemPageSharesItsItem() {
            scriptedCore.reply("sharing/get_shared_pwd", { success: true, list: [] })
            scriptedCore.reply("share/share_generate", { success: true, title: "Bank", links: ["kelvracard://share?data=1&tag=t"],
                                                          "plain-text": "" })
            gRootItem.gPageStack.clear(StackView.Immediate)
            // Over the main page, as in the program: the share pops itself off.
            gRootItem.gPageStack.push(placeholder, {}, StackView.Immediate)
            const page = createTemporaryObject(detailPage, root, { detailModel: fakeDetail.createObject(root) })
            mouseClick(findChild(page, "shareButton"))
            settled(gRootItem.gPageStack)
            const share = gRootItem.gPageStack.currentItem
            compare(share.objectName, "SharePage")
            compare(share.itemUUID, "i-1")
            compare(share.vaultUUID, "v-1")
            const pages = findChild(share, "sharePages")
            settled(pages)
            mouseClick(findChild(share, "understandButton"))
            settled(pages)
            mouseClick(findChild(pages.currentItem, "shareButton"))
            settled(pages)
            // Back, and Escape, step back to the choice; Escape there and Close leave.
            compare(pages.currentItem.objectName, "FinalSharePage")
            mouseClick(findChild(share, "shareBackButton"))
            settled(pages)
            compare(pages.currentItem.objectName, "FieldChooserPage")
            mouseClick(findChild(pages.currentItem, "shareButton"))
            settled(pages)
            keyClick(Qt.Key_Escape)
            settled(pages)
            compare(pages.currentItem.objectName, "FieldChooserPage")
            mouseClick(findChild(pages.currentItem, "shareButton"))
            settled(pages)
            mouseClick(findChild(pages.currentItem, "clipboardEntry"))
            const item = scriptedCore.lastData("share/share_generate").share_data_options.items[0]
            compare(item.uuid, "i-1")
            compare(item.vault_uuid, "v-1")
            compare(item.fields, [10, 20])
            compare(item.attachments, ["a-1"])
            compare(gClipboardManager.lastText.indexOf("kelvracard://share?data=1&tag=t") > 0, true)
            tryCompare(gRootItem.gPageStack, "depth", 1)
            settled(gRootItem.gPageStack)
            for (const leave of ["escape", "close"]) {
                mouseClick(findChild(page, "shareButton"))
                settled(gRootItem.gPageStack)
                const again = gRootItem.gPageStack.currentItem
                compare(again.objectName, "SharePage")
                settled(findChild(again, "sharePages"))
                if (leave === "escape")
                    keyClick(Qt.Key_Escape)
                else
                    mouseClick(findChild(again, "closeShareButton"))
                tryCompare(gRootItem.gPageStack, "depth", 1)
                settled(gRootItem.gPageStack)
            }
            gRootItem.gPageStack.clear(StackView.Immediate)
        }

        // The editor's password field takes the generator's password in protected form.
        function test_editorFillsAPasswordFromTheGenerator() {
            // The model outlives the page, as the program's does.
            const model = fakeEdit.createObject(root)
            const page = createTemporaryObject(editPage, root, { editModel: model })
            verify(!findChild(page, "generate_username").visible)
            const added = scriptedCore.count("generator/add_history")
            mouseClick(findChild(page, "generate_password"))
            const popup = page.generatorPopup
            compare(popup.objectName, "GeneratorPopup")
            tryVerify(function () { return popup.opened })
            const fill = findChild(popup.contentItem, "resultActionButton")
            compare(fill.text, "Fill")
            mouseClick(fill)
            compare(model.stored[1], "enc:alpha-beta-gamma")
            compare(findChild(page, "fieldEdit_password").text, "alpha-beta-gamma")
            compare(scriptedCore.count("generator/add_history"), added + 1)
        }

        // In the editor's narrow pane the generator's title gives way to Generate, and "Copied to
        // Clipboard" shows below the header rather than over it.
        function test_narrowGeneratorKeepsItsHeaderClear() {
            scriptedCore.reply("generator/get_history", { success: true, history: [
                { value: "enc:older", domain: "", uuid: "h-1", updated_at: 1 }] })
            // Below the window's top, as the editor's pane is under the menu bar.
            const page = createTemporaryObject(editPage, root, { y: 120, width: 260, editModel: fakeEdit.createObject(root) })
            mouseClick(findChild(page, "generate_password"))
            const popup = page.generatorPopup
            tryVerify(function () { return popup.opened })
            const generator = findChild(popup.contentItem, "GeneratorPage")
            const title = findChild(generator.header, "generatorTitle")
            const generate = findChild(generator.header, "regenerateButton")
            waitForRendering(generator)
            verify(title.truncated)
            verify(title.mapToItem(generator, title.contentWidth, 0).x <= generate.mapToItem(generator, 0, 0).x,
                   "the title runs under Generate")

            mouseClick(findChild(generator.header, "menuButton"))
            const entry = findMenuEntry(generator, "historyEntry")
            tryVerify(function () { return entry.visible })
            // The menu lays its entries out once it shows: click where the entry has come to rest.
            let last = null
            tryVerify(function () {
                const at = entry.mapToItem(null, 0, 0)
                const resting = last !== null && at.x === last.x && at.y === last.y
                last = at
                return resting
            })
            mouseClick(entry)
            let history = null
            tryVerify(function () { return (history = findChild(popup.contentItem, "HistoryPage")) !== null
                                           && history.StackView.status === StackView.Active })
            // A stack takes no clicks while a page moves in.
            tryVerify(function () { return !history.StackView.view.busy })
            let copy = null
            tryVerify(function () { return (copy = findChild(history, "copyButton")) !== null && copy.visible })
            mouseClick(copy)
            compare(gClipboardManager.lastText, "older")
            const toast = resourceNamed(generator, "toast")
            tryVerify(function () { return toast.opened })
            // Where it is drawn, after the pop-up kept it inside the window.
            const top = toast.background.mapToItem(generator, 0, 0).y
            verify(top >= generator.header.height, "the tool tip covers the header at " + top)
            toast.close()
        }
        // A pop-up declared in a page or a button: among the resources of it or its content.
        function resourceNamed(item, name) {
            for (const holder of [item, item.contentItem]) {
                for (let i = 0; holder && i < holder.resources.length; ++i)
                    if (holder.resources[i].objectName === name)
                        return holder.resources[i]
            }
            return null
        }
        function findMenuEntry(generator, name) {
            const button = findChild(generator.header, "menuButton")
            for (let i = 0; i < button.resources.length; ++i) {
                const menu = button.resources[i]
                for (let j = 0; menu.count !== undefined && j < menu.count; ++j)
                    if (menu.itemAt(j).objectName === name)
                        return menu.itemAt(j)
            }
            return null
        }

        // The assistant's new password comes from the generator as plain text for the site.
        function test_assistantFillsTheNewPasswordFromTheGenerator() {
            const handler = fakeChangeHandler.createObject(root)
            const page = createTemporaryObject(changePasswordPage, root, { handler: handler, generating: true })
            const added = scriptedCore.count("generator/add_history")
            mouseClick(findChild(page, "generateButton"))
            const popup = page.generatorPopup
            tryVerify(function () { return popup.opened })
            // Opened for the site the browser shows.
            compare(popup.domain, "bank.example")
            const fill = findChild(popup.contentItem, "resultActionButton")
            compare(fill.text, "Fill")
            mouseClick(fill)
            compare(findChild(page, "newPassword").text, "alpha-beta-gamma")
            compare(scriptedCore.count("generator/add_history"), added + 1)
            mouseClick(findChild(page, "fillButton"))
            compare(handler.filled, "alpha-beta-gamma")
        }

        // A new sharing key can come from the generator; it is saved protected.
        function test_newKeyFromTheGeneratorIsSavedProtected() {
            const page = createTemporaryObject(addKeyPage, root)
            mouseClick(findChild(page, "generateButton"))
            const popup = page.generatorPopup
            tryVerify(function () { return popup.opened })
            mouseClick(findChild(popup.contentItem, "resultActionButton"))
            compare(findChild(page, "keyField").text, "alpha-beta-gamma")
            findChild(page, "recipientField").text = " Team"
            scriptedCore.reply("sharing/add_shared_pwd", { success: true })
            mouseClick(findChild(page, "saveButton"))
            compare(scriptedCore.lastData("sharing/add_shared_pwd"), { title: "Team", value: "enc:alpha-beta-gamma" })
        }

        // A refused key stays on its page with a message and what was typed; a saved one
        // leads back to the list.
        function test_refusedKeySaveIsToldAndKeepsTheKey() {
            scriptedCore.reply("sharing/get_shared_pwd", { success: true, list: [] })
            const pages = createTemporaryObject(stackComponent, root)
            pages.push(sharingSettings, { pageStack: pages }, StackView.Immediate)
            mouseClick(findChild(pages.currentItem, "addButton"))
            tryCompare(pages, "busy", false)
            const add = pages.currentItem
            compare(add.objectName, "AddPassphrase")
            findChild(add, "recipientField").text = "Team"
            findChild(add, "keyField").text = "river-stone"
            scriptedCore.reply("sharing/add_shared_pwd", { success: false })
            mouseClick(findChild(add, "saveButton"))
            compare(pages.currentItem, add)
            verify(findChild(add, "saveError").visible)
            compare(findChild(add, "keyField").text, "river-stone")
            scriptedCore.reply("sharing/add_shared_pwd", { success: true })
            mouseClick(findChild(add, "saveButton"))
            tryCompare(pages, "depth", 1)
            compare(pages.currentItem.objectName, "SharingSettings")
        }

        // A second try after a failed share hands over each field and attachment once.
        function test_retryAfterAFailedShareSendsEachChoiceOnce() {
            scriptedCore.reply("sharing/get_shared_pwd", { success: true, list: [] })
            gSharePassphraseModel.retrievePreviousPasswords()
            const chooser = createTemporaryObject(fieldChooser, root, { width: 440, height: 600,
                                                                        fields: [{ uid: 10, label: "username" }, { uid: 20, label: "password" }],
                                                                        attachments: [{ uuid: "a-1", name: "scan.pdf" }] })
            chooser.applyChoice()
            const sharePage = createTemporaryObject(finalPage, root, { width: 440, height: 600, chooser: chooser,
                                                                   itemUUID: "i-1", vaultUUID: "primary" })
            scriptedCore.reply("share/share_generate", { success: false })
            mouseClick(findChild(sharePage, "clipboardEntry"))
            verify(findChild(sharePage, "shareError").visible)
            scriptedCore.reply("share/share_generate", { success: true, title: "Bank", links: ["kelvracard://share?data=1&tag=t"],
                                                          "plain-text": "" })
            mouseClick(findChild(sharePage, "clipboardEntry"))
            verify(!findChild(sharePage, "shareError").visible)
            const item = scriptedCore.lastData("share/share_generate").share_data_options.items[0]
            compare(item.fields, [10, 20])
            compare(item.attachments, ["a-1"])
        }

        function dragRow(item, x, fromY, toY) {
            mousePress(item, x, fromY)
            // Drop areas hear of a move from a posted event: let each one arrive.
            const step = toY > fromY ? 5 : -5
            for (let y = fromY; Math.abs(toY - y) >= 5; y += step) {
                mouseMove(item, x, y, -1, Qt.LeftButton)
                wait(0)
            }
            mouseMove(item, x, toY, -1, Qt.LeftButton)
            wait(0)
            mouseRelease(item, x, toY)
        }
        // A field row dragged above another is shared in the order shown.
        function test_draggedFieldsAreSharedInTheShownOrder() {
            scriptedCore.reply("sharing/get_shared_pwd", { success: true, list: [] })
            gSharePassphraseModel.retrievePreviousPasswords()
            const chooser = createTemporaryObject(fieldChooser, root, { width: 440, height: 600,
                                                                        fields: [{ uid: 10, label: "username" }, { uid: 20, label: "password" },
                                                                                 { uid: 30, label: "website" }] })
            const rows = findChild(chooser, "fieldRows")
            tryCompare(rows, "count", 3)
            compare(chooser.chosenFieldUids(), [10, 20, 30])
            // The rows are laid out once drawn.
            tryVerify(function () { return rows.itemAt(2).y > rows.itemAt(0).y })
            const first = rows.itemAt(0)
            const from = first.mapToItem(chooser, first.width - 15, first.height / 2)
            const third = rows.itemAt(2)
            const to = third.mapToItem(chooser, third.width - 15, third.height - 3)
            dragRow(chooser, from.x, from.y, to.y)
            tryVerify(function () { return chooser.chosenFieldUids().join() === "20,30,10" }, 1000,
                      chooser.chosenFieldUids().join())
            chooser.applyChoice()
            const sharePage = createTemporaryObject(finalPage, root, { width: 440, height: 600, chooser: chooser,
                                                                   itemUUID: "i-1", vaultUUID: "primary" })
            scriptedCore.reply("share/share_generate", { success: true, title: "Bank", links: ["kelvracard://share?data=1&tag=t"],
                                                          "plain-text": "" })
            mouseClick(findChild(sharePage, "clipboardEntry"))
            compare(scriptedCore.lastData("share/share_generate").share_data_options.items[0].fields, [20, 30, 10])
        }

        function test_shareSaysProtectedOnlyWithAKey_data() {
            return [ { tag: "no key", keys: [], protectedText: false },
                     { tag: "saved key", keys: [{ uuid: "k", title: "Team", value: "enc:team" }], protectedText: true } ]
        }
        function test_shareSaysProtectedOnlyWithAKey(row) {
            scriptedCore.reply("sharing/get_shared_pwd", { success: true, list: row.keys })
            scriptedCore.reply("share/share_generate", { success: true, title: "Bank", links: ["kelvracard://share?data=1&tag=t"],
                                                          "plain-text": "" })
            gSharePassphraseModel.retrievePreviousPasswords()
            const chooser = createTemporaryObject(fieldChooser, root, { width: 440, height: 600,
                                                                        fields: [{ uid: 10, label: "username" }] })
            const psk = findChild(chooser, "encryptWithPsk")
            compare(psk.enabled, row.keys.length > 0)
            if (row.protectedText)
                mouseClick(psk)
            chooser.applyChoice()
            const sharePage = createTemporaryObject(finalPage, root, { width: 440, height: 600, chooser: chooser,
                                                                   itemUUID: "i-1", vaultUUID: "primary" })
            mouseClick(findChild(sharePage, "clipboardEntry"))
            compare(findChild(sharePage, "shareError").visible, false)
            compare(gClipboardManager.lastText.indexOf("protected by a Pre-Shared Key") >= 0, row.protectedText)
            compare(scriptedCore.lastData("share/share_generate").share_data_key, row.protectedText ? "team" : "")
            compare(scriptedCore.lastData("share/share_generate").share_data_options.items[0].fields, [10])
        }
    }
}
