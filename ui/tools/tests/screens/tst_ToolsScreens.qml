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
import "../../../../qml/components/tools"

// The tools screens over their real back ends on a scripted core.
Item {
    id: root
    width: 800
    height: 700

    Component { id: generatorPage; GeneratorPage {} }
    Component { id: exportPage; ExportPage {} }
    Component { id: printPage; PrintPage {} }
    Component { id: checkAllPage; PwnedCheckAllPage {} }
    Component { id: sharedItemPopup; SharedItemPopup { width: 600; height: 500 } }
    Component { id: fieldChooser; FieldChooserPage {} }
    Component { id: finalPage; FinalSharePage {} }
    Component { id: stackComponent; StackView { width: 600; height: 600 } }
    Component { id: placeholder; Item {} }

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
                password: "enc:alpha-beta-gamma", length: 16, strength: { score: 4 } } })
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

        function test_generatorSwitchesToRandomAndShowsTheFailure() {
            const page = createTemporaryObject(generatorPage, root, { width: 400, height: 600 })
            scriptedCore.reply("generator/generate", { success: false })
            page.generator.uppercaseCount = 25
            mouseClick(findChild(page, "pronounceableSwitch"))
            verify(!page.generator.isPronounceable)
            compare(scriptedCore.lastData("generator/update_recipe").recipe.diceware, false)
            page.generator.length = 4
            compare(findChild(page, "secretLabel").text, "Password length is shorter than specified counts.")
            verify(!findChild(page, "resultActionButton").enabled)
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

        function test_checkAllShowsStatusAndProgress() {
            scriptedCore.reply("audit/get_pwned_status", { success: true, totalCount: 10, toCheckCount: 4 })
            scriptedCore.reply("audit/check_pwned_all", { success: true, totalCount: 4, toCheckCount: 4 })
            const page = createTemporaryObject(checkAllPage, root, { width: 440, height: 600 })
            compare(findChild(page, "statusText").text,
                    "Total Passwords: 10\nPasswords checked in last 24-Hours: 6\nNew passwords available to check: 4")
            mouseClick(findChild(page, "continueButton"))
            verify(page.handler.running)
            scriptedCore.inject("pwnd_partial_result", "audit", { error: false })
            compare(findChild(page, "progressText").text, "1 out of 4 passwords have been checked…")
            scriptedCore.reply("audit/get_pwned_status", { success: true, totalCount: 10, toCheckCount: 0, pwnedCount: 2 })
            scriptedCore.inject("pwnd_partial_finish", "audit", { error: false })
            verify(findChild(page, "resultText").visible)
            compare(findChild(page, "resultText").text,
                    "Total 2 out of 10 passwords have been found in the data breaches and must never be used.")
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
            keyField.forceActiveFocus()
            keyField.text = "bad"
            mouseClick(findChild(popup, "continueButton"))
            tryVerify(function () { return findChild(popup, "wrongKeyLabel").visible })
            compare(scriptedCore.count("sharing/add_shared_pwd"), 0)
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

        function test_shareSaysProtectedOnlyWithAKey_data() {
            return [ { tag: "no key", keys: [], protectedText: false },
                     { tag: "saved key", keys: [{ uuid: "k", title: "Team", value: "enc:team" }], protectedText: true } ]
        }
        function test_shareSaysProtectedOnlyWithAKey(row) {
            scriptedCore.reply("sharing/get_shared_pwd", { success: true, list: row.keys })
            scriptedCore.reply("share/share_generate", { success: true, title: "Bank", links: ["kelvracard://share?data=1&tag=t"],
                                                          "plain-text": "", importable: "" })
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
