import QtQuick 2.9
import QtQuick.Controls 2.3
import QtTest 1.2
import Kelvra 1.0
import "../../../../qml/globals"
import "../window"

// The main page's headers, its tool bar, the change of category, the category
// management and the export of attachments over the real models and the
// scripted core.
Item {
    id: window
    width: 900
    height: 700

    // The program's main window, with the sidebar and the main page on its page stack;
    // it sets the layout mode from its width.
    property var programWindow: null
    property var page: null
    property var sidebar: null

    // What the main window binds to beyond the list models.
    ShellStandIns { id: shell }
    readonly property var cMainWindow: shell.cMainWindow
    readonly property var cAutolocker: shell.cAutolocker
    readonly property var cTouchBar: shell.cTouchBar
    readonly property var gClipboardManager: shell.gClipboardManager
    readonly property var gAlertsManager: shell.gAlertsManager
    readonly property var gShareImporter: shell.gShareImporter
    readonly property var gExtensionHandler: shell.gExtensionHandler
    readonly property var gPrintModel: shell.gPrintModel

    Component.onCompleted: {
        const component = Qt.createComponent("qrc:/qml/Kelvra.qml")
        programWindow = component.createObject(null, { height: 700 })
        // The stack shows itself once a first page has come in; the vault is open from the start here.
        programWindow.mainStack.visible = true
        const layout = programWindow.mainStack.gPageStack.get(0)
        sidebar = test.findNamed(layout, "sidePane").item
        page = test.findNamed(layout, "masterPane").item
    }
    Component.onDestruction: programWindow.destroy()

    function resizeWindowFor(mode) {
        const width = mode === "desktop" ? 1200 : 500
        programWindow.width = width + 1
        test.tryCompare(programWindow, "width", width + 1)
        programWindow.width = width
        test.tryCompare(cDeviceInfo, "mode", mode)
        // The panes move into the mode's layout when the window next draws.
        test.wait(400)
    }

    readonly property string ownCategory: "c0ffee00-0000-4000-8000-000000000001"


    TestCase {
        id: test
        name: "MainScreens"
        when: windowShown

        function findNamed(item, name) {
            if (!item)
                return null
            if (item.objectName === name)
                return item
            const children = item.children || []
            for (let i = 0; i < children.length; ++i) {
                const found = findNamed(children[i], name)
                if (found)
                    return found
            }
            if (item.contentItem && item.contentItem !== item) {
                const inContent = findNamed(item.contentItem, name)
                if (inContent)
                    return inContent
            }
            return null
        }
        // The sidebar's row of an entry, scrolled into view.
        function sideRow(uuid) {
            const view = sidebar.tree.treeview
            for (let i = 0; i < view.count; ++i) {
                if (sidebar.tree.treemodel.get(i).uuid === uuid) {
                    view.positionViewAtIndex(i, ListView.Contain)
                    return findNamed(view.contentItem, "sideRow_" + uuid)
                }
            }
            return null
        }
        // A click on the sidebar's entry, as a person picks a group.
        function chooseGroup(uuid) {
            tryVerify(function () { return sideRow(uuid) !== null }, 5000)
            mouseClick(sideRow(uuid))
            compare(gSidebarModel.selectedUUID, uuid)
        }
        function selectAudit(uuid) {
            chooseGroup(uuid)
            compare(gSidebarModel.selectedType, KelvraEnum.SidebarSelection_Audit)
        }
        function row(index) { return findNamed(page.list.listView.contentItem, "itemRow_" + index) }
        // A click on the first row and a Ctrl+click on the second, in the program's window.
        function selectRows(first, second) {
            programWindow.requestActivate()
            tryCompare(programWindow, "active", true)
            tryVerify(function () { return row(second) !== null }, 2000)
            mouseClick(row(first))
            keyPress(Qt.Key_Control)
            mouseClick(row(second))
            keyRelease(Qt.Key_Control)
            compare(gMainListModel.getSelectedIndexes().sort(), [first, second])
        }
        function showAll() {
            chooseGroup("allitems")
            tryVerify(function () { return !gMainListModel.loading && gMainListModel.proxyModel.rowCount() === 12 }, 5000)
        }
        // One password of the batch checked, as the core tells it.
        function checkedPassword() {
            return { error: false, isPasswordPwned: false,
                     details: { vault_uuid: "primary", uuid: "u-00", item_field_uid: 1, checkAll: true } }
        }

        function pwnedStatus(total, pwned, toCheck, checkedOnce) {
            harness.replyWithRequest("audit/get_pwned_status", { totalCount: total, pwnedCount: pwned,
                                                       toCheckCount: toCheck, isCheckedOnce: checkedOnce })
        }

        function clickButton(popup, name) {
            const button = findNamed(popup.contentItem, name)
            verify(button !== null, name)
            verify(button.visible, name)
            mouseClick(button)
        }
        // A header that has just come into view is laid out when the window next draws.
        function clickNamed(parentItem, name) {
            const item = findNamed(parentItem, name)
            verify(item !== null && item.visible, name)
            waitForRendering(programWindow.contentItem)
            mouseClick(item)
        }
        function typeText(text) {
            for (let i = 0; i < text.length; ++i)
                keyClick(text.charAt(i))
        }
        function typeInto(field, text) {
            mouseClick(field)
            keyClick(Qt.Key_A, Qt.ControlModifier)
            keyClick(Qt.Key_Backspace)
            typeText(text)
            compare(field.text, text)
        }
        // The entry of a menu that a right click opened, clicked once the menu is in place.
        function clickMenuEntry(menu, name) {
            tryCompare(menu, "opened", true)
            let entry = null
            for (let i = 0; i < menu.count; ++i) {
                const item = menu.itemAt(i)
                if ((item.action ? item.action.objectName : item.objectName) === name)
                    entry = item
            }
            verify(entry !== null, name)
            // The menu slides into place; a click during its transition misses.
            wait(300)
            mouseClick(entry)
        }
        function rowMenuEntry(index, name) {
            mouseClick(row(index), 10, 10, Qt.RightButton)
            tryVerify(function () { return page.list.contextMenu !== null && page.list.contextMenu.opened }, 2000)
            clickMenuEntry(page.list.contextMenu, name)
        }
        // Ctrl and a vault's number on the list choose the vault on show.
        function chooseVault(key, uuid) {
            tryVerify(function () { return row(0) !== null }, 3000)
            mouseClick(row(0))
            keyClick(key, Qt.ControlModifier)
            compare(gVaultModel.activeVaultUUID, uuid)
        }
        // Edit Categories from the menu of the Categories heading.
        function openCategoryManagement() {
            tryVerify(function () { return sideRow("categories") !== null }, 5000)
            mouseClick(sideRow("categories"), 30, 10, Qt.RightButton)
            clickMenuEntry(sidebar.contextMenu, "edit-categories")
            tryCompare(sidebar.categoryPopup, "opened", true)
            return sidebar.categoryPopup.management
        }

        function initTestCase() {
            window.resizeWindowFor("desktop")
            programWindow.requestActivate()
            tryCompare(programWindow, "active", true)
        }

        function init() {
            harness.clearCommands()
            gVaultModel.setActiveVaultUUID("primary")
            gMainListModel.deselectAll()
        }
        function cleanup() {
            // A case that failed half-way leaves the wide window with the main page shown.
            const stack = programWindow.mainStack.gPageStack
            if (stack.depth > 1)
                stack.pop(null, StackView.Immediate)
            if (cDeviceInfo.mode !== "desktop")
                window.resizeWindowFor("desktop")
            cPreferences.updateCheckEnabled = true
            cPreferences.showInternetDialog = true
            cPreferences.hiddenCategories = []
            gVaultModel.setActiveVaultUUID("primary")
            const pwned = page.listHeader.pwnedHeader
            if (pwned.confirm.opened)
                pwned.confirm.close()
            // A check a test left running ends as the core ends one that is stopped.
            if (pwned.handler.running) {
                harness.inject("pwnd_partial_stopped", "audit", {})
                tryVerify(function () { return !pwned.handler.running }, 3000)
            }
        }

        function test_a_theAuditHeaderExplainsItsGroup_data() {
            return [
                { tag: "weak", uuid: "weak", title: "Weak", colour: "#ff9500" },
                { tag: "identical", uuid: "identical", title: "Identical", colour: "#ff9500" },
                { tag: "two-factor", uuid: "twoFA", title: "2FA Supported", colour: "#007aff" },
                { tag: "expiring soon", uuid: "expiring-soon", title: "Expiring Soon", colour: "expire" },
                { tag: "compromised has none", uuid: "pwned", title: "", colour: "" },
                { tag: "breached has none", uuid: "breached", title: "", colour: "" }
            ]
        }
        function test_a_theAuditHeaderExplainsItsGroup(data) {
            selectAudit(data.uuid)
            const header = page.alertHeader
            compare(header.title, data.title)
            compare(header.visible, data.title !== "")
            if (data.colour === "expire")
                verify(Qt.colorEqual(header.color, Theme.auditExpireColor))
            else if (data.colour !== "")
                verify(Qt.colorEqual(header.color, data.colour))
            // Outside the audit the header never shows.
            showAll()
            verify(!page.alertHeader.visible)
        }

        // The breach alerts header shows only while update checks are off, and
        // its button switches them on again.
        function test_b_breachAlertsCanBeSwitchedOnFromTheList() {
            selectAudit("breached")
            verify(!page.listHeader.visible)
            cPreferences.updateCheckEnabled = false
            verify(page.listHeader.visible)
            verify(page.listHeader.breachedHeader.visible)
            verify(!page.listHeader.pwnedHeader.visible)
            const button = findNamed(page.listHeader.breachedHeader, "enableAlertsButton")
            mouseClick(button)
            verify(cPreferences.updateCheckEnabled)
            verify(!page.listHeader.visible)
        }

        // What the compromised-password header shows after each outcome of the last check.
        function test_c_theCompromisedHeaderFollowsTheLastCheck_data() {
            return [
                { tag: "no passwords", last: [0, 0, 0, true], status: "noPasswordPresent", shown: false },
                { tag: "never checked", last: [5, 0, 5, false], status: "forFirstTimeUser", shown: true,
                  cont: "Continue", recheck: false },
                { tag: "all compromised", last: [3, 3, 0, true], status: "allArePwned", shown: true,
                  cont: "", recheck: false, label: "Compromised" },
                { tag: "none found", last: [4, 0, 0, true], status: "noPwnedCountPresent", shown: true,
                  cont: "", recheck: true, message: "None of your passwords is found in any known leaked databases." },
                { tag: "some found", last: [4, 2, 0, true], status: "pwnedFound", shown: true, cont: "", recheck: true },
                { tag: "one left", last: [4, 0, 1, true], status: "checkRemaining", shown: true, cont: "Check Now",
                  recheck: true, message: "1 password to be checked." },
                { tag: "three left", last: [4, 0, 3, true], status: "checkRemaining", shown: true, cont: "Check Now",
                  recheck: true, message: "3 passwords to be checked." }
            ]
        }
        function test_c_theCompromisedHeaderFollowsTheLastCheck(data) {
            showAll()
            pwnedStatus(data.last[0], data.last[1], data.last[2], data.last[3])
            selectAudit("pwned")
            const header = page.listHeader.pwnedHeader
            compare(header.status, data.status)
            compare(header.visible, data.shown)
            compare(page.listHeader.visible, data.shown)
            if (!data.shown)
                return
            compare(header.continueVisible, data.cont !== "")
            if (data.cont !== "")
                compare(header.continueText, data.cont)
            compare(header.recheckVisible, data.recheck)
            if (data.label)
                compare(header.label, data.label)
            if (data.message)
                compare(header.message, data.message)
        }

        // A link of the header's message that no web browser opens (none does offscreen) is
        // told, as the main window tells every link and help page that did not open.
        function test_c_theCompromisedHeaderTellsALinkThatDidNotOpen() {
            showAll()
            pwnedStatus(4, 2, 0, true)
            selectAudit("pwned")
            const message = findNamed(page.listHeader.pwnedHeader, "pwnedMessage")
            verify(message.visible)
            const toast = programWindow.mainStack.mainToast
            verify(!toast.opened)
            message.linkActivated(Links.compromisedPasswordHelp)
            tryVerify(function () { return toast.opened })
            compare(toast.title, "The page could not be opened. Please check that a web browser is installed.")
            toast.close()
        }

        // The notice comes first; once agreed with its box ticked it stays away,
        // and the check starts for the active vault. Progress for a vault that
        // is no longer the active one moves nothing.
        function test_d_aCheckStartsAfterTheNoticeAndFollowsItsVault() {
            showAll()
            pwnedStatus(5, 0, 5, false)
            harness.replyWithRequest("audit/check_pwned_all", { totalCount: 5, toCheckCount: 5 })
            selectAudit("pwned")
            const header = page.listHeader.pwnedHeader
            clickNamed(header, "continueButton")
            tryCompare(header.confirm, "opened", true)
            compare(header.confirm.objectName, "safeOperation")
            verify(header.confirm.messageText.indexOf("haveibeenpwned.com") >= 0)
            compare(harness.commandCount("audit/check_pwned_all"), 0)
            clickButton(header.confirm, "confirmCheckbox")
            verify(findNamed(header.confirm.contentItem, "confirmCheckbox").checked)
            clickButton(header.confirm, "acceptButton")
            verify(!cPreferences.showInternetDialog)
            tryVerify(function () { return harness.commandCount("audit/check_pwned_all") === 1 }, 2000)
            compare(harness.lastData("audit/check_pwned_all").vault_uuid, "primary")
            compare(harness.lastData("audit/check_pwned_all").recheck_all, false)
            compare(header.status, "waitingToStart")
            verify(header.progressVisible)
            verify(findNamed(header, "stopButton").visible)

            harness.inject("pwnd_partial_result", "audit", checkedPassword())
            tryCompare(header, "status", "running", 3000)
            compare(header.countText, "1/5")
            compare(header.progress, 0.2)

            chooseVault(Qt.Key_2, "11111111-1111-4111-8111-111111111111")
            harness.inject("pwnd_partial_result", "audit", checkedPassword())
            wait(500)
            compare(header.countText, "1/5")
            compare(header.progress, 0.2)
            verify(!findNamed(header, "stopButton").visible)
        }

        // A second check while another vault's runs asks first and starts only when agreed.
        function test_e_aRunningCheckIsStoppedOnlyWhenTheUserAgrees() {
            showAll()
            pwnedStatus(4, 0, 0, true)
            harness.replyWithRequest("audit/check_pwned_all", { totalCount: 4, toCheckCount: 4 })
            cPreferences.showInternetDialog = false
            // A check started in the Work vault.
            chooseVault(Qt.Key_2, "11111111-1111-4111-8111-111111111111")
            selectAudit("pwned")
            const header = page.listHeader.pwnedHeader
            clickNamed(header, "recheckButton")
            tryVerify(function () { return harness.commandCount("audit/check_pwned_all") === 1 }, 2000)
            compare(harness.lastData("audit/check_pwned_all").vault_uuid, "11111111-1111-4111-8111-111111111111")
            verify(header.handler.running)
            // Back in the primary vault, its header shows its own last check and offers another.
            chooseVault(Qt.Key_1, "primary")
            compare(header.status, "noPwnedCountPresent")
            verify(!header.progressVisible)
            harness.clearCommands()
            harness.replyWithRequest("audit/check_pwned_all", { totalCount: 4, toCheckCount: 4 })
            clickNamed(header, "recheckButton")
            tryCompare(header.confirm, "opened", true)
            compare(header.confirm.objectName, "pwnedBusyWarning")
            compare(header.confirm.messageText,
                    "Currently, the passwords of vault– Work are being checked. Do you want to stop the process and check the passwords of this vault?")
            compare(harness.commandCount("audit/check_pwned_all"), 0)
            clickButton(header.confirm, "acceptButton")
            compare(harness.commandCount("audit/check_pwned_all"), 1)
            compare(harness.lastData("audit/check_pwned_all").vault_uuid, "primary")
            compare(harness.lastData("audit/check_pwned_all").recheck_all, true)
        }

        // A check the core refuses shows the connection dialog; Cancel shows the last status again.
        function test_f_aRefusedCheckSaysSo() {
            showAll()
            pwnedStatus(4, 0, 2, true)
            harness.reply("audit/check_pwned_all", harness.refusal())
            cPreferences.showInternetDialog = false
            selectAudit("pwned")
            const header = page.listHeader.pwnedHeader
            clickNamed(header, "continueButton")
            tryCompare(header.confirm, "opened", true)
            compare(header.confirm.objectName, "unableToConnect")
            compare(header.confirm.messageText, "Please check your internet connection and try again.")
            clickButton(header.confirm, "rejectButton")
            compare(header.status, "checkRemaining")
        }

        // The tool bar's buttons trigger the window's actions, and a button is off
        // while its action is: here while a page covers the main page.
        function test_g_theToolBarTriggersTheShellsActions() {
            const bar = sidebar.mainToolBar
            const actions = programWindow.gActions
            const newItems = signalSpy.createObject(test, { target: actions.newItemAction, signalName: "triggered" })
            const locks = signalSpy.createObject(test, { target: actions.lockAction, signalName: "triggered" })
            const generator = findNamed(bar, "generatorButton")
            verify(generator.enabled)
            mouseClick(findNamed(bar, "lockButton"))
            compare(locks.count, 1)
            mouseClick(findNamed(bar, "addItemButton"))
            compare(newItems.count, 1)
            const stack = programWindow.mainStack.gPageStack
            tryVerify(function () { return stack.currentItem.objectName === "templatePicker" }, 2000)
            // The stack takes no clicks while the page slides in.
            tryCompare(stack, "busy", false)
            verify(!actions.generatePasswordAction.enabled)
            verify(!generator.enabled)
            mouseClick(findNamed(stack.currentItem, "cancelPickerButton"))
            tryCompare(stack, "depth", 1)
            verify(generator.enabled)
            window.resizeWindowFor("mobile")
            verify(bar.menuButtonVisible)
            cDeviceInfo.showGlobalMenu = true
            verify(!bar.menuButtonVisible)
            cDeviceInfo.showGlobalMenu = false
            window.resizeWindowFor("desktop")
        }

        // The chosen category reaches the core with the selected rows.
        function test_h_selectedItemsMoveToTheChosenCategory() {
            gSidebarModel.fetchAndReloadAll()
            tryVerify(function () { return gSidebarModel.getCategories().length >= 2 }, 5000)
            showAll()
            selectRows(1, 2)
            harness.reply("item/change_item_category", { success: true })
            rowMenuEntry(1, "changeCategoryAction")
            const popup = page.list.changeCategory
            tryCompare(popup, "opened", true)
            const titles = popup.entries.map(function (e) { return e.title })
            verify(titles.indexOf("Own") >= 0 && titles.indexOf("Logins") >= 0)
            const row = findNamed(popup.list.contentItem, "category_" + window.ownCategory)
            verify(row !== null)
            mouseClick(row)
            tryCompare(popup, "opened", false)
            tryVerify(function () { return harness.commandCount("item/change_item_category") === 1 }, 5000)
            const data = harness.lastData("item/change_item_category")
            compare(data.uuid, window.ownCategory)
            compare(data.item_meta_list.length, 2)
        }

        // A category that two vaults share takes the uuid of the items' vault,
        // and is not offered for items of several vaults.
        function test_i_aSharedCategoryTakesTheItemsVaultsUuid_data() {
            return [
                { tag: "one uuid", vaults: ["primary", "w"], uuid: "login" },
                { tag: "items of the second vault", vaults: ["w"], uuid: "own-b" },
                { tag: "items of the first vault", vaults: ["primary"], uuid: "own-a" },
                { tag: "items of both vaults", vaults: ["primary", "w"], uuid: "" },
                { tag: "a vault without it", vaults: ["x"], uuid: "" }
            ]
        }
        function test_i_aSharedCategoryTakesTheItemsVaultsUuid(data) {
            const category = data.tag === "one uuid" ? { uuid: "login", vault_uuid: "primary" }
                                                     : { uuid: "own-a,own-b", vault_uuid: "primary,w" }
            compare(page.list.changeCategory.uuidFor(category, data.vaults), data.uuid)
        }

        // Hiding a category takes it out of the sidebar's request; the user's own
        // ones can be renamed, and a refusal shows.
        function test_j_categoriesAreHiddenRenamedAndDeleted() {
            gSidebarModel.fetchAndReloadAll()
            const management = openCategoryManagement()
            const popup = sidebar.categoryPopup
            tryVerify(function () { return management.categories.length === 2 }, 3000)
            const own = findNamed(management.list.contentItem, "categoryRow_" + window.ownCategory)
            const login = findNamed(management.list.contentItem, "categoryRow_login")
            verify(!findNamed(login, "renameButton").visible)
            verify(findNamed(own, "renameButton").visible)

            harness.reply("template/update_category", harness.refusal("", -999))
            mouseClick(findNamed(own, "renameButton"))
            tryCompare(management.input, "opened", true)
            typeInto(management.input.field, "Logins")
            clickButton(management.input, "inputSave")
            compare(management.input.errorText, "Category already exists.")
            compare(harness.lastData("template/update_category").title, "Logins")
            keyClick(Qt.Key_Escape)
            tryCompare(management.input, "visible", false)

            harness.reply("template/delete_category", { success: true })
            mouseClick(findNamed(own, "deleteButton"))
            tryCompare(management.confirm, "opened", true)
            compare(management.confirm.messageText, "Are you sure you want to delete the category Own?")
            compare(harness.commandCount("template/delete_category"), 0)
            clickButton(management.confirm, "acceptButton")
            compare(harness.lastData("template/delete_category").uuid, window.ownCategory)
            tryCompare(management.confirm, "visible", false)

            mouseClick(findNamed(own, "shownBox"))
            compare(cPreferences.hiddenCategories, [window.ownCategory])
            mouseClick(findNamed(own, "shownBox"))
            compare(cPreferences.hiddenCategories, [])
            keyClick(Qt.Key_Escape)
            tryCompare(popup, "visible", false)
        }

        function test_k_newCategoriesAreNamedAndARefusalShows() {
            const management = openCategoryManagement()
            harness.reply("template/add_category", harness.refusal("", -999))
            clickNamed(management, "addCategoryButton")
            tryCompare(management.input, "opened", true)
            typeInto(management.input.field, "Games")
            clickButton(management.input, "inputSave")
            compare(management.input.errorText, "Category already exists.")
            harness.reply("template/add_category", { success: true })
            clickButton(management.input, "inputSave")
            tryCompare(management.input, "opened", false)
            const data = harness.lastData("template/add_category")
            compare(data.title, "Games")
            compare(data.vault_uuid, "primary")
            keyClick(Qt.Key_Escape)
            tryCompare(sidebar.categoryPopup, "visible", false)
        }

        // The attachments go to the chosen folder; the outcome shows either way,
        // and a cancelled choice sends nothing.
        function test_l_attachmentsAreExportedToTheChosenFolder() {
            chooseGroup("attachment_items")
            tryVerify(function () { return !gMainListModel.loading && gMainListModel.proxyModel.rowCount() > 0 }, 5000)
            // Export Attachments from the menu of the first row; the folder picker is the
            // desktop's own dialog, so the test answers in its place.
            tryVerify(function () { return row(0) !== null }, 2000)
            page.list.chooseFolder = function () { return "" }
            rowMenuEntry(0, "exportAttachmentsEntry")
            compare(gMainListModel.getSelectedIndexes(), [0])
            wait(200)
            compare(harness.commandCount("attachment/export_attachment"), 0)

            page.list.chooseFolder = function () { return "/tmp/attachments out" }
            harness.reply("attachment/export_attachment", harness.refusal())
            rowMenuEntry(0, "exportAttachmentsEntry")
            const result = page.list.exportResult
            tryCompare(result, "opened", true)
            compare(result.messageText, "There was an error while exporting attachments.")
            const data = harness.lastData("attachment/export_attachment")
            compare(data.path, "/tmp/attachments out")
            compare(data.item_meta_list.length, 1)
            clickButton(result, "acceptButton")
            tryCompare(result, "visible", false)
            harness.reply("attachment/export_attachment", { success: true })
            rowMenuEntry(0, "exportAttachmentsEntry")
            tryCompare(result, "opened", true)
            compare(result.messageText, "Attachments have been successfully exported.")
            clickButton(result, "acceptButton")
            tryCompare(result, "visible", false)
        }
    }

    Component { id: signalSpy; SignalSpy {} }
}
