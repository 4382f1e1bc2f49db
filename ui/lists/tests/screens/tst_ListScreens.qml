import QtQuick 2.9
import QtQuick.Controls 2.3
import QtTest 1.2
import Kelvra 1.0
import KelvraStyle 1.0
import "qrc:/qml/globals"
import "qrc:/qml/components"
import "../window"

// The sidebar, the main page and the item page in the program's main window
// over the real models and the scripted core, driven with the mouse and keys.
Item {
    id: window
    width: 900
    height: 700

    property var programWindow: null
    property var page: null
    property var sidebar: null
    property var itemPane: null
    // The state the window's screens set, read only here.
    readonly property var uiState: programWindow ? programWindow.uiState : null

    // What the main window binds to beyond the list and item models.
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
        programWindow = Qt.createComponent("qrc:/qml/Kelvra.qml").createObject(null, { height: 700 })
        // The stack shows itself once a first page has come in; the vault is open from the start here.
        programWindow.mainStack.visible = true
        const layout = programWindow.mainStack.gPageStack.get(0)
        sidebar = test.findNamed(layout, "sidePane").item
        page = test.findNamed(layout, "masterPane").item
        itemPane = test.findNamed(layout, "detailPane").item
    }
    Component.onDestruction: programWindow.destroy()

    function resizeWindowFor(mode) {
        const width = { desktop: 1200, tab: 700, mobile: 500 }[mode]
        programWindow.height = 700
        programWindow.width = width + 1
        test.tryCompare(programWindow, "width", width + 1)
        programWindow.width = width
        test.tryCompare(cDeviceInfo, "mode", mode)
        // The panes move into the mode's layout when the window next draws.
        test.wait(400)
    }

    TestCase {
        id: test
        name: "ListScreens"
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
        function waitForRows(count) {
            tryVerify(function () { return !gMainListModel.loading && gMainListModel.proxyModel.rowCount() === count }, 5000)
            if (count > 0)
                tryVerify(function () { return row(Math.min(count, 4) - 1) !== null }, 2000)
        }
        function showAll() {
            chooseGroup("allitems")
            waitForRows(12)
        }
        function row(index) { return findNamed(page.list.listView.contentItem, "itemRow_" + index) }
        // A click on a row, and Ctrl+clicks on the others.
        function clickRows(rows) {
            mouseClick(row(rows[0]))
            keyPress(Qt.Key_Control)
            for (let i = 1; i < rows.length; ++i)
                mouseClick(row(rows[i]))
            keyRelease(Qt.Key_Control)
            tryCompare(gMainListModel, "selectedCount", rows.length)
        }
        // A row clicked and shown on the item page beside the list.
        function showRow(index) {
            mouseClick(row(index))
            tryVerify(function () { return uiState.itemVisible && gDetailModel.itemTitle === rowTitle(index) }, 3000)
        }
        function rowTitle(index) {
            return gMainListModel.proxyModel.data(gMainListModel.proxyModel.index(index, 0), 258)
        }
        function clickButton(popup, name) {
            const button = findNamed(popup.contentItem, name)
            verify(button !== null, name)
            mouseClick(button)
        }
        // The first row of All items goes to the trash by Delete and the confirmation.
        function trashFirstRow() {
            showAll()
            showRow(0)
            keyClick(Qt.Key_Delete)
            tryCompare(page.list.confirm, "opened", true)
            clickButton(page.list.confirm, "acceptButton")
            tryVerify(function () { return harness.commandCount("item/move_trash") === 1 }, 5000)
        }
        // The menu of a right click on a row, once it has opened.
        function rightClickMenu(index) {
            mouseClick(row(index), 10, 10, Qt.RightButton)
            tryVerify(function () { return page.list.contextMenu !== null && page.list.contextMenu.opened }, 2000)
            return page.list.contextMenu
        }
        function menuEntry(menu, name) {
            for (let i = 0; i < menu.count; ++i) {
                const item = menu.itemAt(i)
                if ((item.action ? item.action.objectName : item.objectName) === name)
                    return item
            }
            return null
        }
        // The entry of the menu of a right click on the sidebar's row, clicked.
        function chooseSideMenuEntry(uuid, name) {
            tryVerify(function () { return sideRow(uuid) !== null }, 5000)
            mouseClick(sideRow(uuid), 30, 10, Qt.RightButton)
            const menu = sidebar.contextMenu
            tryCompare(menu, "opened", true)
            let entry = null
            for (let i = 0; i < menu.count; ++i)
                if (menu.itemAt(i).objectName === name)
                    entry = menu.itemAt(i)
            verify(entry !== null, name)
            // The menu slides into place; a click during its transition misses.
            wait(300)
            mouseClick(entry)
            tryCompare(menu, "visible", false)
        }
        // The entry of the list's menu of a right click on a row, clicked.
        function chooseRowMenuEntry(index, name) {
            const menu = rightClickMenu(index)
            const entry = menuEntry(menu, name)
            verify(entry !== null, name)
            wait(300)
            mouseClick(entry)
        }
        // Text typed into a pop-up's field after a click on it.
        function typeInto(field, text) {
            mouseClick(field)
            keyClick(Qt.Key_A, Qt.ControlModifier)
            keyClick(Qt.Key_Backspace)
            typeText(text)
            compare(field.text, text)
        }

        // The New Item button puts the template picker over the main page; its Cancel takes it away.
        function openPageOverTheList() {
            mouseClick(findNamed(sidebar.mainToolBar, "addItemButton"))
            tryCompare(uiState, "mainVisible", false)
            // The stack takes no clicks while the page slides in.
            tryCompare(programWindow.mainStack.gPageStack, "busy", false)
        }
        function closePageOverTheList() {
            const picker = programWindow.mainStack.gPageStack.currentItem
            compare(picker.objectName, "templatePicker")
            mouseClick(findNamed(picker, "cancelPickerButton"))
            tryCompare(uiState, "mainVisible", true)
            tryCompare(programWindow.mainStack.gPageStack, "busy", false)
        }

        function initTestCase() {
            window.resizeWindowFor("desktop")
            programWindow.requestActivate()
            tryCompare(programWindow, "active", true)
            tryCompare(uiState, "mainVisible", true)
        }

        function init() {
            harness.clearCommands()
            gMainListModel.deselectAll()
        }
        // A case that failed half-way leaves the wide window with the main page shown.
        function cleanup() {
            const stack = programWindow.mainStack.gPageStack
            if (stack.depth > 1)
                stack.pop(null, StackView.Immediate)
            if (cDeviceInfo.mode !== "desktop")
                window.resizeWindowFor("desktop")
        }

        function treeNames() {
            const tree = sidebar.tree.treemodel
            const names = []
            for (let i = 0; i < tree.count; ++i)
                names.push(tree.get(i).name)
            return names
        }

        function test_a_sidebarListsItsEntriesWithCounts() {
            gSidebarModel.fetchAndReloadAll()
            tryVerify(function () { return treeNames().indexOf("full") > treeNames().indexOf("Tags") }, 5000)
            const names = treeNames()
            compare(names.slice(0, 3), ["All items", "Favorites", "Categories"])
            verify(names.indexOf("Logins") > names.indexOf("Categories"))
            verify(names.indexOf("Compromised") > names.indexOf("Audit"))
            verify(names.indexOf("Trashed") > names.indexOf("Others"))
            tryVerify(function () { return sidebar.tree.treemodel.get(0).count === 12 }, 5000)
        }

        // Two rows clicked with Ctrl, then Delete: the confirmation counts them
        // and accepting it trashes exactly those rows.
        function test_b_deleteAsksAndTrashesTheSelectedRows() {
            showAll()
            clickRows([1, 3])
            keyClick(Qt.Key_Delete)
            const confirm = page.list.confirm
            tryCompare(confirm, "opened", true)
            compare(confirm.messageText, "Are you sure you want to move 2 items to trash?")
            harness.reply("item/move_trash", { success: true })
            const selected = gMainListModel.getSelectedItemMetas().map(function (m) { return m.uuid })
            clickButton(confirm, "acceptButton")
            tryVerify(function () { return harness.commandCount("item/move_trash") === 1 }, 5000)
            const sent = harness.lastData("item/move_trash").item_meta_list.map(function (m) { return m.uuid })
            compare(sent.sort(), selected.sort())
            compare(sent.length, 2)
        }

        function test_c_searchWaitsForTheLastKey() {
            showAll()
            mouseClick(page.searchField)
            keyClick(Qt.Key_I)
            keyClick(Qt.Key_T)
            wait(200)
            compare(harness.searchesFor("it"), 0)
            tryVerify(function () { return harness.searchesFor("it") === 1 }, 3000)
            wait(600)
            compare(harness.searchesFor("it"), 1)
            compare(harness.searchesFor("i"), 0)
            keyClick(Qt.Key_A, Qt.ControlModifier)
            keyClick(Qt.Key_Backspace)
            tryVerify(function () { return gMainListModel.proxyModel.rowCount() === 12 }, 5000)
        }

        function test_d_aRefusedTagShowsTheCoresMessage() {
            harness.reply("folder/add_folder", { success: false, error_code: -12, error: "Parent tag not found." })
            // The Tags heading's "+".
            tryVerify(function () { return sideRow("folders") !== null }, 5000)
            mouseClick(findNamed(sideRow("folders"), "rowTool"))
            const input = sidebar.input
            tryCompare(input, "opened", true)
            typeInto(input.field, "work")
            clickButton(input, "inputSave")
            compare(input.errorText, "Parent tag not found.")
            verify(input.opened)
            harness.reply("folder/add_folder", { success: true })
            clickButton(input, "inputSave")
            tryCompare(input, "opened", false)
            compare(harness.lastData("folder/add_folder").title, "work")
        }

        // An empty tag goes at once; a tag with items only after the user agrees.
        function test_e_aTagWithItemsIsDeletedOnlyAfterConfirmation() {
            gSidebarModel.fetchAndReloadAll()
            tryVerify(function () { return treeNames().indexOf("full") >= 0 }, 5000)
            harness.reply("folder/delete_folder", { success: true })
            chooseSideMenuEntry("t-empty", "delete-folder")
            compare(harness.commandCount("folder/delete_folder"), 1)
            chooseSideMenuEntry("t-full", "delete-folder")
            compare(harness.commandCount("folder/delete_folder"), 1)
            const confirm = sidebar.confirm
            tryCompare(confirm, "opened", true)
            compare(confirm.objectName, "deleteTagConfirmation")
            compare(confirm.messageText, "Are you sure you want to delete tag full?")
            clickButton(confirm, "acceptButton")
            compare(harness.commandCount("folder/delete_folder"), 2)
            compare(harness.lastData("folder/delete_folder").uuid, "t-full")
        }

        // Drops count only from this program's own list, and act on the
        // selection, not on what the drag carried.
        function test_f_dropsComeOnlyFromTheOwnList() {
            showAll()
            mouseClick(row(2))
            harness.reply("folder/add_item_folders", { success: true })
            const target = { type: KelvraEnum.SidebarSelection_Folders, uuid: "t-empty", vaultUUID: "primary" }
            const foreign = { source: null, accepted: true, acceptProposedAction: function () {} }
            sidebar.tree.dropSelection(foreign, target)
            verify(!foreign.accepted)
            compare(harness.commandCount("folder/add_item_folders"), 0)
            const own = { source: page.list.dragBadge, accepted: true, acceptProposedAction: function () {} }
            sidebar.tree.dropSelection(own, target)
            compare(harness.commandCount("folder/add_item_folders"), 1)
            const metas = harness.lastData("folder/add_item_folders").item_meta_list
            compare(metas.length, 1)
            compare(metas[0].uuid, gMainListModel.getSelectedItemMetas()[0].uuid)
        }
    
        function typeText(text) {
            for (let i = 0; i < text.length; ++i)
                keyClick(text.charAt(i))
        }
        // The primary vault on show, as Ctrl+1 on the list chooses it.
        function showPrimaryVault() {
            showAll()
            mouseClick(row(0))
            keyClick(Qt.Key_1, Qt.ControlModifier)
            compare(gVaultModel.activeVaultUUID, "primary")
            waitForRows(12)
        }
        // Add Tags from the menu of the first row.
        function openTagEditor() {
            showAll()
            showRow(0)
            harness.reply("item/add_tags_item_list", { success: true })
            chooseRowMenuEntry(0, "addTagAction")
            tryCompare(page.tagEditor, "opened", true)
            tryVerify(function () { return page.tagEditor.field.activeFocus }, 2000)
        }

        // What is typed becomes tags by the separators alone: blanks around
        // colons and a final comma go, other blanks stay as typed.
        function test_g_typedTagsKeepWhatTheSeparatorsLeave_data() {
            return [
                { tag: "blanks around a colon", typed: "work : projects,", tags: ["work:projects"], sent: [["work", "projects"]] },
                { tag: "a double colon ends a tag", typed: "home::", tags: ["home"], sent: [["home"]] },
                { tag: "inner blanks stay", typed: "my tag ,", tags: ["my tag "], sent: [["my tag"]] },
                { tag: "only commas", typed: ",,,", tags: [], sent: [] }
            ]
        }
        function test_g_typedTagsKeepWhatTheSeparatorsLeave(data) {
            openTagEditor()
            typeText(data.typed)
            compare(page.tagEditor.tags, data.tags)
            clickButton(page.tagEditor, "tagSave")
            tryVerify(function () { return harness.commandCount("item/add_tags_item_list") === 1 }, 5000)
            const sent = harness.lastData("item/add_tags_item_list")
            compare(sent.tags, data.sent)
            compare(sent.item_meta_list.length, 1)
        }

        // Pasted text holding commas gives one tag per part, as typing it would.
        function test_g_pastedTagsSplitAtCommas() {
            openTagEditor()
            // Pasted with Ctrl+V from what another field copied.
            const source = copySource.createObject(window, { text: "alpha,beta" })
            source.selectAll()
            source.copy()
            source.destroy()
            keyClick(Qt.Key_V, Qt.ControlModifier)
            compare(page.tagEditor.field.text, "alpha,beta")
            clickButton(page.tagEditor, "tagSave")
            tryVerify(function () { return harness.commandCount("item/add_tags_item_list") === 1 }, 5000)
            compare(harness.lastData("item/add_tags_item_list").tags, [["alpha"], ["beta"]])
        }

        // Existing tags are offered as the user types; one already entered is not.
        function test_w_theTagEditorSuggestsExistingTags() {
            harness.reply("folder/get_matching_tags", { success: true, folders: [
                { path: "work:projects", icon: "", parent_uuid: "p", title: "projects", updated_at: 0, uuid: "t-p",
                  vault_uuid: "primary" },
                { path: "home", icon: "", parent_uuid: "", title: "home", updated_at: 0, uuid: "t-h", vault_uuid: "primary" }] })
            openTagEditor()
            typeText("home,")
            compare(page.tagEditor.tags, ["home"])
            typeText("wo")
            const suggestions = page.tagEditor.editor.input.suggestions
            compare(suggestions.count, 1)
            compare(suggestions.get(0).path, "work:projects")
            compare(harness.lastData("folder/get_matching_tags").search_text, "wo")
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            compare(page.tagEditor.tags, ["home", "work:projects"])
            compare(page.tagEditor.field.text, "")
            clickButton(page.tagEditor, "tagCancel")
            tryCompare(page.tagEditor, "opened", false)
        }

        // Enter or Return on a button does what a click does.
        function test_x_theTagEditorsButtonsTakeEnter_data() {
            return [
                { tag: "Return on Save", button: "tagSave", key: Qt.Key_Return, saved: 1 },
                { tag: "Enter on Save", button: "tagSave", key: Qt.Key_Enter, saved: 1 },
                { tag: "Return on Cancel", button: "tagCancel", key: Qt.Key_Return, saved: 0 },
                { tag: "Enter on Cancel", button: "tagCancel", key: Qt.Key_Enter, saved: 0 }
            ]
        }
        function test_x_theTagEditorsButtonsTakeEnter(data) {
            openTagEditor()
            typeText("work,")
            // Tab from the field on to Save, Shift+Tab back round to Cancel.
            const button = findNamed(page.tagEditor.contentItem, data.button)
            for (let i = 0; i < 6 && !button.activeFocus; ++i)
                keyClick(Qt.Key_Tab, data.button === "tagSave" ? Qt.NoModifier : Qt.ShiftModifier)
            verify(button.activeFocus)
            keyClick(data.key)
            tryCompare(page.tagEditor, "opened", false)
            if (data.saved)
                tryVerify(function () { return harness.commandCount("item/add_tags_item_list") === 1 }, 5000)
            wait(100)
            compare(harness.commandCount("item/add_tags_item_list"), data.saved)
        }

        // The pop-up closes on its own command's outcome and keeps a refusal visible.
        function test_h_moveToVaultWaitsForItsOwnResult() {
            showPrimaryVault()
            showRow(0)
            chooseRowMenuEntry(0, "addToVaultAction")
            const popup = page.addToVault
            tryCompare(popup, "opened", true)
            compare(popup.selectedItemsCount, 1)
            let work = -1
            for (let i = 0; i < popup.picker.count; ++i)
                if (popup.picker.textAt(i) === "Work")
                    work = i
            verify(work >= 0)
            // Work chosen from the vault picker's list.
            mouseClick(popup.picker)
            tryCompare(popup.picker.popup, "opened", true)
            tryVerify(function () { return popup.picker.popup.contentItem.itemAtIndex(work) !== null }, 2000)
            wait(300)
            mouseClick(popup.picker.popup.contentItem.itemAtIndex(work))
            compare(popup.picker.currentIndex, work)
            harness.reply("item/move_items_to_vault", harness.refusal())
            clickButton(popup, "moveButton")
            tryVerify(function () { return popup.failure !== "" }, 5000)
            verify(popup.opened)
            const finished = signalSpy.createObject(test, { target: popup, signalName: "finished" })
            harness.reply("item/move_items_to_vault", { success: true })
            clickButton(popup, "moveButton")
            tryCompare(finished, "count", 1, 5000)
            compare(finished.signalArguments[0][0], "1 item moved to vault Work")
            tryCompare(popup, "opened", false)
            compare(harness.lastData("item/move_items_to_vault").vault_uuid, "11111111-1111-4111-8111-111111111111")
            // Closing, it still takes the clicks beneath it.
            tryCompare(popup, "visible", false)
        }

        // A tag's new icon reaches the core from the icon chooser; a refusal shows.
        function test_i_aTagGetsTheChosenIcon() {
            gSidebarModel.fetchAndReloadAll()
            tryVerify(function () { return treeNames().indexOf("full") >= 0 }, 5000)
            chooseSideMenuEntry("t-full", "icon-folder")
            tryCompare(sidebar.iconChooser, "opened", true)
            const chooser = sidebar.iconChooser.contentItem.item
            tryVerify(function () { return chooser.grid.count > 10 && chooser.grid.itemAtIndex(11) !== null }, 2000)
            harness.reply("folder/update_folder", harness.refusal("The tag could not be changed."))
            wait(300)
            mouseClick(chooser.grid.itemAtIndex(11))
            compare(harness.lastData("folder/update_folder").uuid, "t-full")
            compare(harness.lastData("folder/update_folder").icon, "1012")
            verify(sidebar.failureText !== "")
            verify(!sidebar.iconChooser.opened)
        }

        // A double click or Enter on a row: the editor on a desktop, the item's
        // page on a phone, the one-time code in its group, nothing in Trash.
        function test_k_anActivatedRowOpensOrCopies_data() {
            return [
                { tag: "double click opens the editor", how: "double", mode: "desktop", group: "allitems", edits: 1, shown: 0, copied: 0 },
                { tag: "Enter opens the editor", how: "enter", mode: "desktop", group: "allitems", edits: 1, shown: 0, copied: 0 },
                { tag: "a phone shows the detail", how: "enter", mode: "mobile", group: "allitems", edits: 0, shown: 1, copied: 0 },
                { tag: "the one-time code is copied", how: "double", mode: "desktop", group: "totp", edits: 0, shown: 0, copied: 1 },
                { tag: "Trash opens nothing", how: "enter", mode: "desktop", group: "trash", edits: 0, shown: 0, copied: 0 }
            ]
        }
        function test_k_anActivatedRowOpensOrCopies(data) {
            if (data.group === "trash")
                trashFirstRow()
            chooseGroup(data.group)
            waitForRows(data.group === "trash" ? 1 : 12)
            const stack = programWindow.mainStack
            const toasts = signalSpy.createObject(test, { target: stack.mainToast, signalName: "aboutToShow" })
            showRow(0)
            if (data.mode === "mobile") {
                // A phone-sized window opens the shown item's page at once; back on the list,
                // the row stays selected.
                window.resizeWindowFor("mobile")
                tryCompare(stack.gPageStack, "busy", false)
                tryVerify(function () { return stack.detailPageShown() }, 3000)
                mouseClick(findNamed(stack.gPageStack.currentItem, "detailBackButton"))
                tryVerify(function () { return !stack.detailPageShown() && uiState.mainVisible }, 3000)
                tryCompare(stack.gPageStack, "busy", false)
                compare(gMainListModel.getSelectedIndexes(), [0])
                // Down in the search box hands the keys to the list.
                mouseClick(page.searchField)
                keyClick(Qt.Key_Down)
                verify(page.list.listView.activeFocus)
                compare(gMainListModel.getSelectedIndexes(), [0])
            }
            // Past the double-click interval, so the first click stays a click.
            wait(500)
            if (data.how === "double")
                mouseDoubleClickSequence(row(0))
            else
                keyClick(Qt.Key_Return)
            if (data.edits)
                tryVerify(function () { return itemPane.editing }, 3000)
            if (data.shown)
                tryVerify(function () { return stack.detailPageShown() }, 3000)
            if (data.copied)
                tryCompare(toasts, "count", 1, 3000)
            wait(250)
            compare(itemPane.editing, data.edits === 1)
            if (data.edits)
                compare(gEditModel.itemTitle, rowTitle(0))
            compare(stack.detailPageShown(), data.shown === 1)
            compare(toasts.count, data.copied)
            if (data.copied) {
                compare(stack.mainToast.title, "One-time code copied to Clipboard")
                compare(harness.clipboardText(), "123456")
            }
            // Back to the list as the user goes back.
            if (data.edits) {
                mouseClick(findNamed(itemPane.editPage, "cancelEditButton"))
                tryVerify(function () { return !itemPane.editing }, 3000)
            }
            if (data.shown) {
                mouseClick(findNamed(stack.gPageStack.currentItem, "detailBackButton"))
                tryVerify(function () { return !stack.detailPageShown() && uiState.mainVisible }, 3000)
                window.resizeWindowFor("desktop")
            }
            if (data.group === "trash")
                harness.clearCommands()
        }

        // The group clicked in the sidebar reaches the window: Trash's rows are deleted for good;
        // narrowed to a phone's width, the window moves the shown row onto its own page, except in
        // Trash, and names the group.
        function test_ka_theChosenGroupReachesTheWindow_data() {
            return [ { tag: "trash", group: "trash", type: KelvraEnum.SidebarSelection_Trash, rows: 1,
                       shown: false, remove: "Delete" },
                     { tag: "all items", group: "allitems", type: KelvraEnum.SidebarSelection_AllItems, rows: 12,
                       shown: true, remove: "Move to Trash" } ]
        }
        function test_ka_theChosenGroupReachesTheWindow(data) {
            if (data.group === "trash")
                trashFirstRow()
            chooseGroup(data.group)
            compare(uiState.selectedGroup, data.type)
            compare(programWindow.gActions.deleteAction.text, data.remove)
            waitForRows(data.rows)
            showRow(0)
            const stack = programWindow.mainStack
            window.resizeWindowFor("mobile")
            tryCompare(stack.gPageStack, "busy", false)
            compare(stack.detailPageShown(), data.shown)
            if (data.shown) {
                mouseClick(findNamed(stack.gPageStack.currentItem, "detailBackButton"))
                tryVerify(function () { return !stack.detailPageShown() && uiState.mainVisible }, 3000)
            }
            tryCompare(programWindow, "title", gSidebarModel.selectedTitle)
            verify(programWindow.title !== "Kelvra")
            window.resizeWindowFor("desktop")
            tryCompare(programWindow, "title", "Kelvra")
            if (data.group === "trash")
                harness.clearCommands()
        }

        // Back from the narrow window's item page, then wide again: the pane shows the item, and the
        // item's keys act on it again.
        function test_kb_theItemKeysActAfterTheNarrowPage() {
            showAll()
            showRow(0)
            const stack = programWindow.mainStack
            window.resizeWindowFor("mobile")
            tryCompare(stack.gPageStack, "busy", false)
            verify(stack.detailPageShown())
            mouseClick(findNamed(stack.gPageStack.currentItem, "detailBackButton"))
            tryVerify(function () { return !stack.detailPageShown() && uiState.mainVisible }, 3000)
            compare(uiState.itemVisible, false)
            window.resizeWindowFor("desktop")
            tryCompare(uiState, "itemVisible", true)
            page.list.listView.forceActiveFocus()
            keyClick(Qt.Key_Delete)
            tryCompare(page.list.confirm, "opened", true)
            compare(page.list.confirm.messageText, "Are you sure you want to move %1 to trash?".arg(rowTitle(0)))
            clickButton(page.list.confirm, "rejectButton")
            tryCompare(page.list.confirm, "visible", false)
        }

        // Archiving, trashing and restoring toast their result once it is in:
        // the count on a good archive, the failure on a refused one, nothing
        // for another screen's action.
        function test_l_actionsToastTheirResult_data() {
            const failed = ["The items could not be moved."]
            return [
                { tag: "archive succeeds", group: "all", run: "archive", command: "item/move_archived", success: true, toasts: ["2 items archived"] },
                { tag: "archive fails", group: "all", run: "archive", command: "item/move_archived", success: false, toasts: failed },
                { tag: "trash succeeds", group: "all", run: "trash", command: "item/move_trash", success: true, toasts: [] },
                { tag: "trash fails", group: "all", run: "trash", command: "item/move_trash", success: false, toasts: failed },
                { tag: "restore from Archived succeeds", group: "archived", run: "restore", command: "item/restore_from_archived", success: true, toasts: [] },
                { tag: "restore from Archived fails", group: "archived", run: "restore", command: "item/restore_from_archived", success: false, toasts: failed },
                { tag: "restore from Trash fails", group: "trash", run: "restore", command: "item/restore_from_trash", success: false, toasts: failed },
                { tag: "another screen's action", group: "all", run: "other", command: "item/update_fav", success: false, toasts: [] }
            ]
        }
        function test_l_actionsToastTheirResult(data) {
            if (data.group === "trash") {
                showAll()
                clickRows([1, 2])
                keyClick(Qt.Key_Delete)
                tryCompare(page.list.confirm, "opened", true)
                clickButton(page.list.confirm, "acceptButton")
                tryVerify(function () { return harness.commandCount("item/move_trash") === 1 }, 5000)
                tryCompare(page.list.confirm, "visible", false)
            }
            chooseGroup({ all: "allitems", archived: "archived", trash: "trash" }[data.group])
            waitForRows(data.group === "trash" ? 2 : 12)
            const selected = data.group === "trash" ? [0, 1] : [1, 2]
            // The window's toasts, as they show.
            const toast = programWindow.mainStack.mainToast
            // The last case's toast has gone by.
            tryCompare(toast, "visible", false, 3000)
            const toasts = []
            const record = function () { toasts.push(toast.title) }
            toast.aboutToShow.connect(record)
            clickRows(selected)
            harness.reply(data.command, data.success ? { success: true } : harness.refusal())
            const finished = signalSpy.createObject(test, { target: gMainListModel, signalName: "actionFinished" })
            if (data.run === "archive") {
                chooseRowMenuEntry(selected[0], "archiveAction")
            } else if (data.run === "trash") {
                keyClick(Qt.Key_Delete)
                tryCompare(page.list.confirm, "opened", true)
                clickButton(page.list.confirm, "acceptButton")
            } else if (data.run === "restore") {
                chooseRowMenuEntry(selected[0], "restoreEntry")
            } else {
                // Another screen's action: the item page's, say.
                gMainListModel.updateFavorites(1)
            }
            compare(gMainListModel.getSelectedIndexes().sort(), selected)
            // Nothing is claimed before the core has answered.
            compare(toasts, [])
            tryCompare(finished, "count", 1, 5000)
            compare(finished.signalArguments[0][1], data.success)
            compare(toasts, data.toasts)
            compare(harness.commandCount(data.command), 1)
            compare(harness.lastData(data.command).item_meta_list.length, 2)
            toast.aboutToShow.disconnect(record)
            harness.clearCommands()
        }

        // The menu of each kind of list: its own entries, then the window's item
        // actions that are on for the selection; Trash and Archived offer Restore and delete.
        function test_m_theMenuOffersWhatIsEnabled_data() {
            const all = ["editAction", "duplicateAction", "favoriteAction", "deleteAction", "archiveAction",
                         "addTagAction", "changeCategoryAction", "addToVaultAction"]
            const several = ["deleteAction", "archiveAction", "addTagAction", "changeCategoryAction", "addToVaultAction"]
            return [
                { tag: "all items", uuid: "allitems", rows: 12, select: [0], entries: all },
                { tag: "all vaults on show leave out Add to Vault", vault: "all", uuid: "allitems", rows: 12, select: [0],
                  entries: all.slice(0, 7) },
                { tag: "several rows leave out the one-item actions", uuid: "allitems", rows: 12, select: [1, 2],
                  entries: several },
                { tag: "a tag", uuid: "t-full", rows: 1, select: [0], entries: ["untagEntry"].concat(all) },
                { tag: "several favorites", uuid: "favorites", rows: 12, select: [1, 2],
                  entries: ["unfavouriteEntry"].concat(several) },
                { tag: "trash", uuid: "trash", rows: 1, select: [0], entries: ["restoreEntry", "deleteAction"] },
                { tag: "archived", uuid: "archived", rows: 12, select: [0], entries: ["restoreEntry", "deleteAction"] }
            ]
        }
        function test_m_theMenuOffersWhatIsEnabled(data) {
            if (data.uuid === "trash")
                trashFirstRow()
            // Ctrl and a number on the list choose the vault on show.
            showAll()
            mouseClick(row(0))
            keyClick(data.vault === "all" ? Qt.Key_0 : Qt.Key_1, Qt.ControlModifier)
            compare(gVaultModel.activeVaultUUID, data.vault || "primary")
            chooseGroup(data.uuid)
            waitForRows(data.rows)
            if (data.select.length === 1)
                showRow(data.select[0])
            else
                clickRows(data.select)
            const menu = rightClickMenu(data.select[0])
            verify(!page.list.menuPending)
            compare(page.list.menuEntryNames(), data.entries)
            compare(gMainListModel.getSelectedIndexes().sort(), data.select)
            keyClick(Qt.Key_Escape)
            tryVerify(function () { return !menu.opened }, 2000)
            if (data.uuid === "trash")
                harness.clearCommands()
        }

        // A hidden main page gets no menu; a fresh selection gets its menu once
        // the item page shows the item as editable.
        function test_n_theMenuWaitsForTheSelection() {
            showAll()
            const list = page.list
            const noMenu = function () { return !list.contextMenu || !list.contextMenu.opened }
            openPageOverTheList()
            // A menu request that reaches the list while a page covers it, as the menu key
            // of a list that kept the keys would send.
            list.openContextMenu(Qt.point(10, 10))
            verify(noMenu())
            verify(!list.menuPending)
            closePageOverTheList()

            // Another group and back: the item page shows none.
            chooseGroup("trash")
            chooseGroup("allitems")
            waitForRows(12)
            tryVerify(function () { return !uiState.itemVisible }, 3000)
            // A right click right after the next click: the item page has yet to show the row.
            mouseClick(row(1))
            mouseClick(row(1), 10, 10, Qt.RightButton)
            verify(noMenu())
            verify(list.menuPending)
            verify(!uiState.singleItemEditable)
            tryVerify(function () { return list.contextMenu !== null && list.contextMenu.opened }, 1000)
            compare(gDetailModel.itemTitle, rowTitle(1))
            compare(list.menuEntryNames()[0], "editAction")
            keyClick(Qt.Key_Escape)
            tryVerify(function () { return !list.contextMenu.opened }, 2000)
        }

        // In Trash a right click on a fresh selection gets its menu though the detail
        // never shows the trashed row as editable.
        function test_zz_theTrashMenuOpensForAFreshSelection() {
            trashFirstRow()
            const list = page.list
            // Last of the run: the trashed row stays trashed.
            chooseGroup("trash")
            waitForRows(1)
            mouseClick(row(0))
            const menu = rightClickMenu(0)
            verify(!list.menuPending)
            compare(list.menuEntryNames()[0], "restoreEntry")
            keyClick(Qt.Key_Escape)
            tryVerify(function () { return !menu.opened }, 2000)
        }

        // Tag names lose commas and colons as they are typed; a category's new
        // name is sent exactly as typed.
        function test_o_tagInputRefusesSeparatorsAndCategoriesGoAsTyped_data() {
            return [
                { tag: "tag", type: KelvraEnum.SidebarSelection_Folders, uuid: "t-full", entry: "edit-folder",
                  typed: "a:b,c", kept: "abc", command: "folder/update_folder" },
                { tag: "category", type: KelvraEnum.SidebarSelection_Categories, uuid: "c0ffee00-0000-4000-8000-000000000001",
                  entry: "edit-category", typed: "Bank: a, b ", kept: "Bank: a, b ", command: "template/update_category" }
            ]
        }
        function test_o_tagInputRefusesSeparatorsAndCategoriesGoAsTyped(data) {
            gSidebarModel.fetchAndReloadAll()
            tryVerify(function () { return treeNames().indexOf("full") >= 0 }, 5000)
            chooseSideMenuEntry(data.uuid, data.entry)
            tryCompare(sidebar.input, "opened", true)
            mouseClick(sidebar.input.field)
            keyClick(Qt.Key_A, Qt.ControlModifier)
            keyClick(Qt.Key_Backspace)
            typeText(data.typed)
            compare(sidebar.input.field.text, data.kept)
            harness.reply(data.command, { success: true })
            clickButton(sidebar.input, "inputSave")
            tryCompare(sidebar.input, "opened", false)
            compare(harness.lastData(data.command).title, data.kept)
        }

        // Fresh lists from the scripted core, past the fetch throttle.
        function refetchSidebar() {
            harness.advanceClock(2000)
            const rebuilt = signalSpy.createObject(test, { target: gSidebarModel, signalName: "reloadFoldersOnly" })
            gSidebarModel.fetchAndReloadAll()
            tryVerify(function () { return rebuilt.count > 0 }, 5000)
        }
        function restoreSidebarLists() {
            harness.clearCommands()
            refetchSidebar()
            tryVerify(function () { return treeNames().indexOf("full") >= 0 }, 5000)
        }

        // A rebuilt tree selects again what was selected; a tag or category
        // that went away with the rebuild leaves All items selected.
        function test_p_aRebuildSelectsAgainOrFallsBack_data() {
            const own = "c0ffee00-0000-4000-8000-000000000001"
            return [
                { tag: "a tag that stays", type: KelvraEnum.SidebarSelection_Folders, uuid: "t-full", remove: false, kept: true },
                { tag: "a tag that went", type: KelvraEnum.SidebarSelection_Folders, uuid: "t-full", remove: true, kept: false },
                { tag: "a category that went", type: KelvraEnum.SidebarSelection_Categories, uuid: own, remove: true, kept: false },
                { tag: "an audit group", type: KelvraEnum.SidebarSelection_Audit, uuid: "weak", remove: true, kept: true }
            ]
        }
        function test_p_aRebuildSelectsAgainOrFallsBack(data) {
            restoreSidebarLists()
            chooseGroup(data.uuid)
            if (data.remove) {
                harness.reply("folder/list", { success: true,
                              folders: [harness.tagNode({ uuid: "t-empty", title: "empty", vault_uuid: "primary" })] })
                harness.reply("template/get_categories",
                              harness.categoriesReply([{ uuid: "login", title: "Logins", icon: "1" }], []))
            }
            const selections = signalSpy.createObject(test, { target: gSidebarModel, signalName: "itemSelected" })
            refetchSidebar()
            compare(gSidebarModel.selectedUUID, data.kept ? data.uuid : "allitems")
            compare(gSidebarModel.selectedType, data.kept ? data.type : KelvraEnum.SidebarSelection_AllItems)
            compare(selections.count, data.kept ? 0 : 1)
            const current = sidebar.tree.treeview.currentIndex
            if (data.kept && data.type === KelvraEnum.SidebarSelection_Folders)
                compare(sidebar.tree.treemodel.get(current).uuid, data.uuid)
            if (!data.kept)
                compare(current, 0)
            restoreSidebarLists()
        }

        // The View menu's Audit Old Passwords, as the menu bar triggers it.
        function showOldPasswords(shown) {
            if (cPreferences.showOld === shown)
                return
            programWindow.gActions.showOldPassword.trigger()
            tryCompare(cPreferences, "showOld", shown)
        }

        // Switching the age groups off takes a selected age group with it, to
        // All items; other audit groups, and age groups still shown, stay.
        function test_p_switchedOffAgeGroupsFallBack_data() {
            return [
                { tag: "an age group switched off", uuid: "old-3y", showOld: false, kept: false },
                { tag: "another age group switched off", uuid: "old-3m-6m", showOld: false, kept: false },
                { tag: "an audit group beside them", uuid: "weak", showOld: false, kept: true },
                { tag: "age groups still shown", uuid: "old-3y", showOld: true, kept: true }
            ]
        }
        function test_p_switchedOffAgeGroupsFallBack(data) {
            restoreSidebarLists()
            showOldPasswords(true)
            chooseGroup(data.uuid)
            const selections = signalSpy.createObject(test, { target: gSidebarModel, signalName: "itemSelected" })
            showOldPasswords(data.showOld)
            compare(gSidebarModel.selectedUUID, data.kept ? data.uuid : "allitems")
            compare(gSidebarModel.selectedType, data.kept ? KelvraEnum.SidebarSelection_Audit : KelvraEnum.SidebarSelection_AllItems)
            compare(selections.count, data.kept ? 0 : 1)
            // The highlighted row is the selection, never none.
            const current = sidebar.tree.treeview.currentIndex
            verify(current >= 0)
            compare(sidebar.tree.treemodel.get(current).uuid, gSidebarModel.selectedUUID)
            showOldPasswords(true)
            chooseGroup("allitems")
        }

        // The next and previous group actions step through the entries and
        // pass over the section headers.
        function test_q_groupActionsStepOverSections() {
            restoreSidebarLists()
            chooseGroup("allitems")
            const actions = programWindow.gActions
            actions.nextGroupAction.trigger()
            compare(gSidebarModel.selectedUUID, "favorites")
            actions.nextGroupAction.trigger()
            compare(gSidebarModel.selectedUUID, "login")
            compare(sidebar.tree.treemodel.get(sidebar.tree.treeview.currentIndex - 1).uuid, "categories")
            actions.prevGroupAction.trigger()
            compare(gSidebarModel.selectedUUID, "favorites")
            actions.prevGroupAction.trigger()
            actions.prevGroupAction.trigger()
            compare(gSidebarModel.selectedUUID, "allitems")
        }

        // A name cut short shows in full while the pointer rests on it.
        function test_r_aCutShortNameShowsInFull_data() {
            return [
                { tag: "a long name", uuid: "t-long", shown: true },
                { tag: "a short name", uuid: "t-empty", shown: false }
            ]
        }
        function test_r_aCutShortNameShowsInFull(data) {
            harness.reply("folder/list", { success: true, folders: [
                harness.tagNode({ uuid: "t-empty", title: "empty", vault_uuid: "primary" }),
                harness.tagNode({ uuid: "t-long", title: "a tag with a name far too long for the sidebar to show",
                                  vault_uuid: "primary" })] })
            refetchSidebar()
            const row = findNamed(sidebar.tree.treeview.contentItem, "sideRow_" + data.uuid)
            verify(row !== null)
            mouseMove(row, 60, 10)
            tryCompare(row, "showsFullName", data.shown)
            mouseMove(row, -20, -20)
            restoreSidebarLists()
        }

        // Item rows are taken only from this program's list; a dragged sidebar
        // row only from this tree, and it sends nothing to the core.
        function test_s_dropsOfSidebarRows_data() {
            return [
                { tag: "a sidebar row", source: "row", key: "kelvra/sidebar", accepted: true, commands: 0 },
                { tag: "a foreign row", source: "none", key: "kelvra/sidebar", accepted: false, commands: 0 },
                { tag: "items of the own list", source: "list", key: "kelvra/item", accepted: true, commands: 1 }
            ]
        }
        function test_s_dropsOfSidebarRows(data) {
            showAll()
            restoreSidebarLists()
            mouseClick(row(1))
            harness.reply("folder/add_item_folders", { success: true })
            const sources = { row: findNamed(sidebar.tree.treeview.contentItem, "rowDrag"), none: null,
                              list: page.list.dragBadge }
            verify(data.source === "none" || sources[data.source] !== null)
            const drop = { source: sources[data.source], keys: [data.key], accepted: false,
                           acceptProposedAction: function () { drop.accepted = true } }
            const target = { type: KelvraEnum.SidebarSelection_Folders, uuid: "t-empty", vaultUUID: "primary" }
            sidebar.tree.processDrop(drop, target)
            compare(drop.accepted, data.accepted)
            compare(harness.commandCount("folder/add_item_folders"), data.commands)
        }

        // Enter or Return outside the list moves to it, and selects the first
        // row only when none is selected; the search box leaves the paging and
        // menu keys to the list.
        function test_t_enterAndPagingFromTheSearchBox_data() {
            return [
                { tag: "Enter with no row selected", key: Qt.Key_Enter, clicked: -1, selected: [0], now: 0, listFocus: true },
                { tag: "Return with no row selected", key: Qt.Key_Return, clicked: -1, selected: [0], now: 0, listFocus: true },
                { tag: "Return after a search", key: Qt.Key_Return, clicked: -1, search: "item1", selected: [0], now: 0,
                  listFocus: true },
                { tag: "Return with a row selected", key: Qt.Key_Return, clicked: 3, selected: [3], now: 3, listFocus: true },
                { tag: "Page Down", key: Qt.Key_PageDown, clicked: 0, selected: [0], moves: 1, listFocus: false },
                { tag: "Page Up", key: Qt.Key_PageUp, clicked: 9, selected: [9], moves: -1, listFocus: false }
            ]
        }
        function test_t_enterAndPagingFromTheSearchBox(data) {
            showAll()
            const view = page.list.listView
            if (data.clicked >= 0) {
                tryVerify(function () { return row(data.clicked) !== null }, 2000)
                mouseClick(row(data.clicked))
                compare(view.currentIndex, data.clicked)
            }
            const activations = signalSpy.createObject(test, { target: page.list, signalName: "itemActivated" })
            mouseClick(page.searchField)
            if (data.search) {
                typeText(data.search)
                tryVerify(function () { return harness.searchesFor(data.search) === 1 && !gMainListModel.loading
                                               && gMainListModel.proxyModel.rowCount() === 2 }, 5000)
            }
            keyClick(data.key)
            compare(view.activeFocus, data.listFocus)
            compare(page.searchField.activeFocus, !data.listFocus)
            compare(gMainListModel.getSelectedIndexes(), data.selected)
            compare(activations.count, 0)
            if (data.moves)
                verify((view.currentIndex - data.clicked) * data.moves > 0)
            else
                compare(view.currentIndex, data.now)
            if (data.search) {
                compare(gMainListModel.getSelectedItemMetas()[0].title, "item10")
                mouseClick(page.searchField)
                keyClick(Qt.Key_A, Qt.ControlModifier)
                keyClick(Qt.Key_Backspace)
                waitForRows(12)
            } else {
                compare(page.searchField.text, "")
            }
        }

        // The collapsed sidebar beside the list of a middle-sized window.
        function smallSidebar() {
            window.resizeWindowFor("tab")
            const layout = programWindow.mainStack.gPageStack.get(0)
            const small = findNamed(layout, "sidePaneSmall").item
            tryVerify(function () { return small.visible && small.width > 0 }, 2000)
            return small
        }

        // The collapsed sidebar's header: the active vault's picture opens the
        // vault switcher, and the cloud follows the vault's sync remote.
        function test_u_theSmallSidebarsHeader() {
            const small = smallSidebar()
            const header = small.sidebarHeader
            compare(header.vaultImage, gVaultModel.getVaultIconForUUID(gVaultModel.activeVaultUUID, true))
            const popups = signalSpy.createObject(test, { target: small, signalName: "showVaultPopup" })
            mouseClick(findNamed(header, "headerVaultIcon"))
            compare(popups.count, 1)
            const switcher = programWindow.mainStack.vaultsPopup
            tryCompare(switcher, "opened", true)
            keyClick(Qt.Key_Escape)
            tryCompare(switcher, "opened", false)
            const active = gVaultModel.activeVaultUUID
            harness.reply("sync/get_sync", harness.syncing({ sync_enabled: 9 }))
            // The vault chosen afresh asks its sync state.
            chooseInSmallSwitcher(header, "all")
            chooseInSmallSwitcher(header, "primary")
            compare(header.syncState.remoteId, 9)
            compare(findNamed(header, "headerSyncIcon").remoteId, 9)
            chooseInSmallSwitcher(header, active)
            window.resizeWindowFor("desktop")
        }
        // The header's picture opens the switcher, and a click on a vault's row chooses it.
        function chooseInSmallSwitcher(header, uuid) {
            const switcher = programWindow.mainStack.vaultsPopup
            // A click while it is still fading out closes it again.
            tryCompare(switcher, "visible", false)
            mouseClick(findNamed(header, "headerVaultIcon"))
            tryCompare(switcher, "opened", true)
            let chosen = null
            for (let i = 0; i < switcher.list.count && !chosen; ++i) {
                const row = findNamed(switcher.list.contentItem, "vaultRow_" + i)
                if (row && row.uuid === uuid)
                    chosen = row
            }
            verify(chosen !== null, uuid)
            mouseClick(chosen)
            tryCompare(switcher, "visible", false)
            compare(gVaultModel.activeVaultUUID, uuid)
        }

        // The views at the top, the actions at the foot after a gap, and the
        // last button opens the tool-bar menu.
        function test_v_theSmallSidebarsButtons_data() {
            return [
                { tag: "Home", button: "small_home", type: KelvraEnum.SidebarSelection_AllItems, uuid: "allitems" },
                { tag: "Favorites", button: "small_favorites", type: KelvraEnum.SidebarSelection_Favorites, uuid: "favorites" },
                { tag: "Credit Cards", button: "small_creditCards", type: KelvraEnum.SidebarSelection_Categories, uuid: "creditcard" },
                { tag: "Identities", button: "small_identities", type: KelvraEnum.SidebarSelection_Categories, uuid: "identity" },
                { tag: "Expand", button: "small_expand", type: KelvraEnum.SidebarSelection_Trash, uuid: "trash", expands: 1 }
            ]
        }
        function test_v_theSmallSidebarsButtons(data) {
            chooseGroup("trash")
            const small = smallSidebar()
            const drawer = programWindow.mainStack.gPageStack.get(0).drawer
            const expands = signalSpy.createObject(test, { target: small, signalName: "showSidebar" })
            mouseClick(findNamed(small, data.button))
            compare(expands.count, data.expands || 0)
            compare(gSidebarModel.selectedType, data.type)
            compare(gSidebarModel.selectedUUID, data.uuid)
            // The full sidebar comes out over the list, and Escape puts it away.
            if (data.expands) {
                tryCompare(drawer, "opened", true)
                keyClick(Qt.Key_Escape)
                // Closing, it still takes the clicks beside it.
                tryCompare(drawer, "visible", false)
            }
            verify(!drawer.opened)

            const identities = findNamed(small, "small_identities")
            const addItem = findNamed(small, "small_addItem")
            verify(addItem.mapToItem(small, 0, 0).y - identities.mapToItem(small, 0, identities.height).y > 200)
            mouseClick(findNamed(small, "small_more"))
            tryCompare(small.menu, "opened", true)
            const first = small.menu.itemAt(0)
            compare(first.action, programWindow.gActions.newItemAction)
            keyClick(Qt.Key_Escape)
            tryCompare(small.menu, "opened", false)
            window.resizeWindowFor("desktop")
        }

        // Keys typed in the list within 250 ms of each other make one look-up;
        // a longer pause starts another.
        function test_y_typeToSelect_data() {
            return [
                { tag: "one word", words: ["item1"], pause: 0, selected: [10] },
                { tag: "a short pause joins the words", words: ["item1", "1"], pause: 100, selected: [11] },
                { tag: "a long pause makes two look-ups", words: ["item1", "1"], pause: 400, selected: [0] }
            ]
        }
        function test_y_typeToSelect(data) {
            showAll()
            // A click on a row gives the list the keys.
            mouseClick(row(2))
            wait(400)
            for (let i = 0; i < data.words.length; ++i) {
                if (i > 0)
                    wait(data.pause)
                typeText(data.words[i])
            }
            wait(350)
            compare(gMainListModel.getSelectedIndexes(), data.selected)
        }

        // The one-time-code countdown shows the seconds left of the half
        // minute, in the error colour for the last five.
        function test_z_theCountdownTurnsRedAtTheEnd_data() {
            return [
                { tag: "a full half minute", second: 30, text: "30", error: false },
                { tag: "six left", second: 24, text: "6", error: false },
                { tag: "five left", second: 25, text: "5", error: true },
                { tag: "one left", second: 59, text: "1", error: true }
            ]
        }
        function test_z_theCountdownTurnsRedAtTheEnd(data) {
            showAll()
            page.now = function () { return new Date(2026, 0, 1, 12, 0, data.second) }
            chooseGroup("totp")
            const label = page.totpCountdown
            tryCompare(label, "visible", true)
            compare(label.text, data.text)
            verify(Qt.colorEqual(label.color, data.error ? Theme.errorColor : "green"))
            chooseGroup("allitems")
            verify(!label.visible)
            page.now = function () { return new Date() }
        }

        // Mouse and keys on the list: Shift and Ctrl extend a click, a right
        // click keeps a selection it falls in, Delete and Backspace ask to
        // trash the selected rows, select-all needs the list's focus.
        function test_za_listMouseAndKeys_data() {
            return [
                { tag: "shift click", first: 1, modifier: Qt.Key_Shift, click: 4, selected: [1, 2, 3, 4] },
                { tag: "ctrl click", first: 1, modifier: Qt.Key_Control, click: 4, selected: [1, 4] },
                { tag: "ctrl click on the selected row", first: 1, modifier: Qt.Key_Control, click: 1, selected: [] },
                { tag: "plain click", first: 1, modifier: 0, click: 4, selected: [4] },
                { tag: "right click in the selection", first: 1, modifier: Qt.Key_Control, click: 3, right: 1, selected: [1, 3] },
                { tag: "right click elsewhere", first: 1, modifier: Qt.Key_Control, click: 3, right: 5, selected: [5] }
            ]
        }
        function test_za_listMouseAndKeys(data) {
            showAll()
            mouseClick(row(data.first))
            if (data.modifier)
                keyPress(data.modifier)
            mouseClick(row(data.click))
            if (data.modifier)
                keyRelease(data.modifier)
            if (data.right !== undefined)
                mouseClick(row(data.right), 10, 10, Qt.RightButton)
            compare(gMainListModel.getSelectedIndexes().sort(function (a, b) { return a - b }), data.selected)
            // The right click's menu goes away with Escape.
            if (data.right !== undefined) {
                tryVerify(function () { return page.list.contextMenu !== null && page.list.contextMenu.opened }, 2000)
                keyClick(Qt.Key_Escape)
                tryVerify(function () { return !page.list.contextMenu.opened }, 2000)
            }
        }

        function test_zb_deleteKeysAskToTrash_data() {
            return [ { tag: "Delete", key: Qt.Key_Delete }, { tag: "Backspace", key: Qt.Key_Backspace } ]
        }
        function test_zb_deleteKeysAskToTrash(data) {
            // Another group and back: the item page shows none.
            chooseGroup("trash")
            showAll()
            tryVerify(function () { return !uiState.itemVisible }, 3000)
            // The key at once after the click, before the item page shows the row.
            mouseClick(row(2))
            keyClick(data.key)
            const confirm = page.list.confirm
            tryCompare(confirm, "opened", true)
            compare(confirm.messageText, "Are you sure you want to move item02 to trash?")
            clickButton(confirm, "rejectButton")
            tryCompare(confirm, "opened", false)
            compare(harness.commandCount("item/move_trash"), 0)
        }

        function test_zc_selectAllNeedsTheListsFocus_data() {
            return [ { tag: "list focused", list: true, count: 12 }, { tag: "search box focused", list: false, count: 0 } ]
        }
        function test_zc_selectAllNeedsTheListsFocus(data) {
            showAll()
            if (data.list)
                mouseClick(row(0))
            else
                mouseClick(page.searchField)
            // As the menu bar's entry triggers it.
            programWindow.gActions.selectAllAction.trigger()
            compare(gMainListModel.getSelectedIndexes().length, data.count)
        }

        // In Trash and Archived the menu restores, and in Trash deletes for good.
        function test_zd_trashAndArchivedMenusAct_data() {
            return [
                { tag: "restore from trash", type: KelvraEnum.SidebarSelection_Trash, uuid: "trash", entry: "restoreEntry",
                  command: "item/restore_from_trash" },
                { tag: "restore from archived", type: KelvraEnum.SidebarSelection_Archived, uuid: "archived",
                  entry: "restoreEntry", command: "item/restore_from_archived" },
                { tag: "delete from trash", type: KelvraEnum.SidebarSelection_Trash, uuid: "trash", entry: "deleteAction",
                  command: "item/delete_from_trash", confirm: "Are you sure you want to permanently delete item00?" }
            ]
        }
        function test_zd_trashAndArchivedMenusAct(data) {
            const inTrash = data.uuid === "trash"
            if (inTrash)
                trashFirstRow()
            chooseGroup(data.uuid)
            waitForRows(inTrash ? 1 : 12)
            showRow(0)
            harness.reply(data.command, { success: true })
            const menu = rightClickMenu(0)
            const entry = menuEntry(menu, data.entry)
            verify(entry !== null)
            // The menu slides into place; a click during its transition misses.
            wait(300)
            mouseClick(entry)
            if (data.confirm) {
                tryCompare(page.list.confirm, "opened", true)
                compare(page.list.confirm.messageText, data.confirm)
                clickButton(page.list.confirm, "acceptButton")
            }
            tryVerify(function () { return harness.commandCount(data.command) === 1 }, 5000)
            compare(harness.lastData(data.command).item_meta_list.length, 1)
            // Nothing stays in the trash for the tests that follow.
            harness.clearCommands()
        }

        // A one-time code as subtitle is as large as the title; other
        // subtitles are a point smaller.
        function test_zg_theSubtitleSizeByGroup_data() {
            return [ { tag: "all items", group: "allitems", smaller: 1 },
                     { tag: "one-time codes", group: "totp", smaller: 0 } ]
        }
        function test_zg_theSubtitleSizeByGroup(data) {
            chooseGroup(data.group)
            waitForRows(12)
            const title = findNamed(row(1), "itemTitle")
            const subtitle = findNamed(row(1), "itemSubtitle")
            compare(subtitle.font.pointSize, title.font.pointSize - data.smaller)
        }

        // Right arrow hands the current row on, with or without Ctrl, and a
        // hidden window forgets a held modifier.
        function test_zh_rightArrowAndAHiddenWindow_data() {
            return [ { tag: "Right", modifiers: Qt.NoModifier }, { tag: "Ctrl+Right", modifiers: Qt.ControlModifier } ]
        }
        function test_zh_rightArrowAndAHiddenWindow(data) {
            showAll()
            mouseClick(row(2))
            const spy = signalSpy.createObject(test, { target: page.list, signalName: "navigateRight" })
            keyClick(Qt.Key_Right, data.modifiers)
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0], 2)
            compare(page.list.modifier, "")
            spy.target = null
            keyPress(Qt.Key_Shift)
            compare(page.list.modifier, "shift")
            openPageOverTheList()
            compare(page.list.modifier, "")
            closePageOverTheList()
            keyRelease(Qt.Key_Shift)
        }

        // Ctrl and a row's number choose that row of the vault switcher.
        function test_zi_ctrlAndANumberChooseAVault_data() {
            return [ { tag: "Ctrl+2", key: Qt.Key_2, vault: "11111111-1111-4111-8111-111111111111" },
                     { tag: "Ctrl+0", key: Qt.Key_0, vault: "all" },
                     { tag: "Ctrl+1", key: Qt.Key_1, vault: "primary" } ]
        }
        function test_zi_ctrlAndANumberChooseAVault(data) {
            tryCompare(gVaultModel, "vaultCount", 2)
            const keys = { primary: Qt.Key_1, all: Qt.Key_0 }
            const active = gVaultModel.activeVaultUUID
            // Another vault first, chosen the same way.
            showAll()
            mouseClick(row(0))
            keyClick(data.vault === "primary" ? Qt.Key_0 : Qt.Key_1, Qt.ControlModifier)
            compare(gVaultModel.activeVaultUUID, data.vault === "primary" ? "all" : "primary")
            waitForRows(12)
            mouseClick(row(0))
            keyClick(data.key, Qt.ControlModifier)
            compare(gVaultModel.activeVaultUUID, data.vault)
            waitForRows(12)
            mouseClick(row(0))
            keyClick(keys[active] || Qt.Key_1, Qt.ControlModifier)
        }

        function test_j_theHeaderShowsTheActiveVaultAndItsSyncState() {
            compare(sidebar.vaultHeader.title, gVaultModel.getVaultNameForUUID(gVaultModel.activeVaultUUID))
            const vaultPopups = signalSpy.createObject(test, { target: sidebar, signalName: "showVaultPopup" })
            mouseClick(sidebar.vaultHeader)
            compare(vaultPopups.count, 1)
            const switcher = programWindow.mainStack.vaultsPopup
            tryCompare(switcher, "opened", true)
            keyClick(Qt.Key_Escape)
            tryCompare(switcher, "visible", false)
        }
    }

    Component { id: signalSpy; SignalSpy {} }
    Component { id: copySource; TextEdit {} }
}
