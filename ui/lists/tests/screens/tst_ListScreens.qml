import QtQuick 2.9
import QtQuick.Controls 2.3
import QtTest 1.2
import Kelvra 1.0
import KelvraStyle 1.0
import "qrc:/qml/globals"
import "qrc:/qml/components"

// The main page beside the sidebar over the real models and the scripted core.
Item {
    id: window
    width: 900
    height: 700

    property var page: null
    property var sidebar: null

    Component.onCompleted: {
        sidebar = Qt.createComponent("qrc:/qml/components/sidebar/Sidebar.qml").createObject(window, { width: 260, height: 700 })
        page = Qt.createComponent("qrc:/qml/components/main/MainPage.qml").createObject(window, { x: 260, width: 640, height: 700 })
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
        function showAll() {
            gSidebarModel.sidebarItemSelected(KelvraEnum.SidebarSelection_AllItems, "allitems", "", "All items")
            tryVerify(function () { return !gMainListModel.loading && gMainListModel.proxyModel.rowCount() === 12 }, 5000)
            tryVerify(function () { return row(3) !== null }, 2000)
        }
        function row(index) { return findNamed(page.list.listView.contentItem, "itemRow_" + index) }

        function init() {
            harness.clearCommands()
            gMainListModel.deselectAll()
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
            mouseClick(row(1))
            page.list.modifier = "ctrl"
            mouseClick(row(3))
            page.list.modifier = ""
            tryCompare(gMainListModel, "selectedCount", 2)
            page.list.askDelete()
            const confirm = page.list.confirm
            tryCompare(confirm, "opened", true)
            compare(confirm.messageText, "Are you sure you want to move 2 items to trash?")
            harness.reply("item/move_trash", { success: true })
            const selected = gMainListModel.getSelectedItemMetas().map(function (m) { return m.uuid })
            confirm.doAccept()
            tryVerify(function () { return harness.commandCount("item/move_trash") === 1 }, 5000)
            const sent = harness.lastData("item/move_trash").item_meta_list.map(function (m) { return m.uuid })
            compare(sent.sort(), selected.sort())
            compare(sent.length, 2)
        }

        function test_c_searchWaitsForTheLastKey() {
            showAll()
            page.searchField.forceActiveFocus()
            keyClick(Qt.Key_I)
            keyClick(Qt.Key_T)
            wait(200)
            compare(harness.searchesFor("it"), 0)
            tryVerify(function () { return harness.searchesFor("it") === 1 }, 3000)
            wait(600)
            compare(harness.searchesFor("it"), 1)
            compare(harness.searchesFor("i"), 0)
            page.searchField.text = ""
            tryVerify(function () { return gMainListModel.proxyModel.rowCount() === 12 }, 5000)
        }

        function test_d_aRefusedTagShowsTheCoresMessage() {
            harness.reply("folder/add_folder", { success: false, error_code: -12, error: "Parent tag not found." })
            sidebar.newTag(10, 10)
            const input = sidebar.input
            tryCompare(input, "opened", true)
            input.field.text = "work"
            input.save()
            compare(input.errorText, "Parent tag not found.")
            verify(input.opened)
            harness.reply("folder/add_folder", { success: true })
            input.save()
            tryCompare(input, "opened", false)
            compare(harness.lastData("folder/add_folder").title, "work")
        }

        // An empty tag goes at once; a tag with items only after the user agrees.
        function test_e_aTagWithItemsIsDeletedOnlyAfterConfirmation() {
            harness.reply("folder/delete_folder", { success: true })
            sidebar.deleteTag("t-empty", "empty")
            compare(harness.commandCount("folder/delete_folder"), 1)
            sidebar.deleteTag("t-full", "full")
            compare(harness.commandCount("folder/delete_folder"), 1)
            const confirm = sidebar.confirm
            tryCompare(confirm, "opened", true)
            compare(confirm.objectName, "deleteTagConfirmation")
            compare(confirm.messageText, "Are you sure you want to delete tag full?")
            confirm.doAccept()
            compare(harness.commandCount("folder/delete_folder"), 2)
            compare(harness.lastData("folder/delete_folder").uuid, "t-full")
        }

        // Drops count only from this program's own list, and act on the
        // selection, not on what the drag carried.
        function test_f_dropsComeOnlyFromTheOwnList() {
            showAll()
            gMainListModel.selectIndex(2)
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
        function openTagEditor() {
            showAll()
            gMainListModel.selectIndex(0)
            harness.reply("item/add_tags_item_list", { success: true })
            page.tagEditor.open()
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
            page.tagEditor.save()
            tryVerify(function () { return harness.commandCount("item/add_tags_item_list") === 1 }, 5000)
            const sent = harness.lastData("item/add_tags_item_list")
            compare(sent.tags, data.sent)
            compare(sent.item_meta_list.length, 1)
        }

        // Pasted text holding commas gives one tag per part, as typing it would.
        function test_g_pastedTagsSplitAtCommas() {
            openTagEditor()
            page.tagEditor.field.text = "alpha,beta"
            page.tagEditor.save()
            tryVerify(function () { return harness.commandCount("item/add_tags_item_list") === 1 }, 5000)
            compare(harness.lastData("item/add_tags_item_list").tags, [["alpha"], ["beta"]])
        }

        // Existing tags are offered as the user types; one already entered is not.
        function test_w_theTagEditorSuggestsExistingTags() {
            harness.reply("folder/get_matching_tags", { success: true, folders: [
                { path: "work:projects", icon: "", parent_uuid: "p" }, { path: "home", icon: "", parent_uuid: "" }] })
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
            page.tagEditor.close()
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
            findNamed(page.tagEditor.contentItem, data.button).forceActiveFocus()
            keyClick(data.key)
            tryCompare(page.tagEditor, "opened", false)
            if (data.saved)
                tryVerify(function () { return harness.commandCount("item/add_tags_item_list") === 1 }, 5000)
            wait(100)
            compare(harness.commandCount("item/add_tags_item_list"), data.saved)
        }

        // The pop-up closes on its own command's outcome and keeps a refusal visible.
        function test_h_moveToVaultWaitsForItsOwnResult() {
            showAll()
            gMainListModel.selectIndex(0)
            const popup = page.addToVault
            popup.selectedItemsCount = 1
            popup.open()
            tryCompare(popup, "opened", true)
            let work = -1
            for (let i = 0; i < popup.picker.count; ++i)
                if (popup.picker.textAt(i) === "Work")
                    work = i
            verify(work >= 0)
            popup.picker.currentIndex = work
            harness.reply("item/move_items_to_vault", { success: false })
            popup.start(true)
            tryVerify(function () { return popup.failure !== "" }, 5000)
            verify(popup.opened)
            const finished = signalSpy.createObject(test, { target: popup, signalName: "finished" })
            harness.reply("item/move_items_to_vault", { success: true })
            popup.start(true)
            tryCompare(finished, "count", 1, 5000)
            compare(finished.signalArguments[0][0], "1 item moved to vault Work")
            tryCompare(popup, "opened", false)
            compare(harness.lastData("item/move_items_to_vault").vault_uuid, "11111111-1111-4111-8111-111111111111")
        }

        // A tag's new icon reaches the core from the icon chooser; a refusal shows.
        function test_i_aTagGetsTheChosenIcon() {
            gSidebarModel.fetchAndReloadAll()
            tryVerify(function () { return treeNames().indexOf("full") >= 0 }, 5000)
            sidebar.openMenu(KelvraEnum.SidebarSelection_Folders, "t-full", 20, 20)
            let entry = null
            for (let i = 0; i < sidebar.contextMenu.count; ++i)
                if (sidebar.contextMenu.itemAt(i).objectName === "icon-folder")
                    entry = sidebar.contextMenu.itemAt(i)
            verify(entry !== null)
            sidebar.contextMenu.close()
            entry.triggered()
            tryCompare(sidebar.iconChooser, "opened", true)
            const chooser = sidebar.iconChooser.contentItem.item
            tryVerify(function () { return chooser.grid.count > 10 }, 2000)
            harness.reply("folder/update_folder", { success: false, error: "The tag could not be changed." })
            chooser.choose(chooser.grid.model[11])
            compare(harness.lastData("folder/update_folder").uuid, "t-full")
            compare(harness.lastData("folder/update_folder").icon, "1012")
            verify(sidebar.failureText !== "")
            verify(!sidebar.iconChooser.opened)
        }

        // A double click or Enter on a row: the editor on a desktop, the detail
        // on a phone, the one-time code in its group, nothing in Trash.
        function test_k_anActivatedRowOpensOrCopies_data() {
            return [
                { tag: "double click opens the editor", how: "double", mode: "desktop", group: KelvraEnum.SidebarSelection_AllItems, edits: 1, shown: 0, copied: 0 },
                { tag: "Enter opens the editor", how: "enter", mode: "desktop", group: KelvraEnum.SidebarSelection_AllItems, edits: 1, shown: 0, copied: 0 },
                { tag: "a phone shows the detail", how: "enter", mode: "mobile", group: KelvraEnum.SidebarSelection_AllItems, edits: 0, shown: 1, copied: 0 },
                { tag: "the one-time code is copied", how: "double", mode: "desktop", group: KelvraEnum.SidebarSelection_TOTP, edits: 0, shown: 0, copied: 1 },
                { tag: "Trash opens nothing", how: "enter", mode: "desktop", group: KelvraEnum.SidebarSelection_Trash, edits: 0, shown: 0, copied: 0 }
            ]
        }
        function test_k_anActivatedRowOpensOrCopies(data) {
            showAll()
            const list = page.list
            const toasts = []
            const oldMode = cDeviceInfo.mode
            stubActions.editAction.triggers = 0
            stubDetail.shown = 0
            stubDetail.copied = []
            stubDetail.totpExists = true
            list.actions = stubActions
            list.detail = stubDetail
            list.showToast = function (text) { toasts.push(text) }
            cDeviceInfo.mode = data.mode
            mouseClick(row(0))
            gUIState.mainVisible = true
            // The one-time code is copied only while the detail pane shows the item; this
            // harness has no pane, so it stands in for it there alone.
            if (data.copied)
                gUIState.itemVisible = true
            gUIState.selectedGroup = data.group
            if (data.group === KelvraEnum.SidebarSelection_Trash)
                gSidebarModel.sidebarItemSelected(data.group, "trash", "", "Trash")
            // Past the double-click interval, so the first click stays a click.
            wait(500)
            if (data.how === "double") {
                mouseDoubleClickSequence(row(0))
            } else {
                list.listView.forceActiveFocus()
                keyClick(Qt.Key_Return)
            }
            wait(250)
            compare(stubActions.editAction.triggers, data.edits)
            compare(stubDetail.shown, data.shown)
            compare(stubDetail.copied.length, data.copied)
            compare(toasts, data.copied ? ["One-time code copied to Clipboard"] : [])
            cDeviceInfo.mode = oldMode
            list.actions = gActions
            gUIState.selectedGroup = KelvraEnum.SidebarSelection_AllItems
            gUIState.itemVisible = false
            gUIState.mainVisible = false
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
                { tag: "restore from Trash fails", group: "all", run: "restore", command: "item/restore_from_trash", success: false, toasts: failed },
                { tag: "another screen's action", group: "all", run: "other", command: "item/update_fav", success: false, toasts: [] }
            ]
        }
        function test_l_actionsToastTheirResult(data) {
            showAll()
            if (data.group === "archived") {
                gSidebarModel.sidebarItemSelected(KelvraEnum.SidebarSelection_Archived, "archived", "", "Archived")
                tryVerify(function () { return !gMainListModel.loading && row(2) !== null }, 5000)
            }
            const toasts = []
            page.list.showToast = function (text) { toasts.push(text) }
            gMainListModel.selectIndex(1)
            gMainListModel.toggleSelection(2)
            tryCompare(gMainListModel, "selectedCount", 2)
            harness.reply(data.command, { success: data.success })
            const finished = signalSpy.createObject(test, { target: gMainListModel, signalName: "actionFinished" })
            if (data.run === "archive") {
                page.list.archiveSelected()
            } else if (data.run === "trash") {
                page.list.askDelete()
                tryCompare(page.list.confirm, "opened", true)
                page.list.confirm.doAccept()
            } else if (data.run === "restore") {
                page.list.restoreSelected()
            } else {
                gMainListModel.updateFavorites(1)
            }
            // Nothing is claimed before the core has answered.
            compare(toasts, [])
            tryCompare(finished, "count", 1, 5000)
            compare(finished.signalArguments[0][1], data.success)
            compare(toasts, data.toasts)
            compare(harness.commandCount(data.command), 1)
            compare(harness.lastData(data.command).item_meta_list.length, 2)
            page.list.showToast = function (text) {}
            harness.reply(data.command, { success: true })
            gSidebarModel.sidebarItemSelected(KelvraEnum.SidebarSelection_AllItems, "allitems", "", "All items")
        }

        // The menu of each kind of list: its own entries, then the enabled
        // item actions only; Trash and Archived offer Restore and delete.
        function test_m_theMenuOffersWhatIsEnabled_data() {
            const all = ["editAction", "duplicateAction", "favoriteAction", "deleteAction", "archiveAction",
                         "addTagAction", "changeCategoryAction", "addToVaultAction"]
            return [
                { tag: "all items", type: KelvraEnum.SidebarSelection_AllItems, uuid: "allitems", enabled: all, entries: all },
                { tag: "only what is enabled", type: KelvraEnum.SidebarSelection_AllItems, uuid: "allitems",
                  enabled: ["deleteAction", "addToVaultAction"], entries: ["deleteAction", "addToVaultAction"] },
                { tag: "a tag", type: KelvraEnum.SidebarSelection_Folders, uuid: "t-full", enabled: ["editAction"],
                  entries: ["untagEntry", "editAction"] },
                { tag: "trash", type: KelvraEnum.SidebarSelection_Trash, uuid: "trash", enabled: all,
                  entries: ["restoreEntry", "deleteAction"] },
                { tag: "archived without delete", type: KelvraEnum.SidebarSelection_Archived, uuid: "archived",
                  enabled: ["editAction"], entries: ["restoreEntry"] }
            ]
        }
        function test_m_theMenuOffersWhatIsEnabled(data) {
            showAll()
            gMainListModel.selectIndex(0)
            gSidebarModel.sidebarItemSelected(data.type, data.uuid, "", data.tag)
            gActions.setEnabled(data.enabled)
            gUIState.mainVisible = true
            // No detail pane here: the fresh selection's menu comes once it stops waiting for one.
            page.list.openContextMenu(Qt.point(10, 10))
            tryVerify(function () { return !page.list.menuPending && page.list.contextMenu && page.list.contextMenu.opened }, 2000)
            compare(page.list.menuEntryNames(), data.entries)
            page.list.contextMenu.close()
            gActions.setEnabled()
            gUIState.mainVisible = false
        }

        // A hidden window gets no menu; a fresh selection gets its menu once
        // the selected item is editable.
        function test_n_theMenuWaitsForTheSelection() {
            showAll()
            const list = page.list
            if (list.contextMenu)
                list.contextMenu.destroy()
            list.contextMenu = null
            gMainListModel.selectIndex(0)
            list.openContextMenu(Qt.point(10, 10))
            verify(list.contextMenu === null)

            gUIState.mainVisible = true
            list.openContextMenu(Qt.point(12, 12))
            verify(list.contextMenu === null)
            verify(list.menuPending)
            gUIState.itemVisible = true
            tryVerify(function () { return list.contextMenu !== null && list.contextMenu.opened }, 1000)
            compare(list.menuEntryNames()[0], "editAction")
            list.contextMenu.close()
            gUIState.itemVisible = false
            gUIState.mainVisible = false
        }

        // In Trash a right click on a fresh selection gets its menu though the detail
        // never shows the trashed row as editable.
        function test_zz_theTrashMenuOpensForAFreshSelection() {
            showAll()
            const list = page.list
            gMainListModel.selectIndex(0)
            gMainListModel.updateTrash(1)
            tryVerify(function () { return harness.commandCount("item/move_trash") > 0 }, 5000)
            // Last of the run: the trashed row stays trashed.
            gSidebarModel.sidebarItemSelected(KelvraEnum.SidebarSelection_Trash, "trash", "", "trash")
            tryVerify(function () { return !gMainListModel.loading && gMainListModel.proxyModel.rowCount() > 0 }, 5000)
            if (list.contextMenu)
                list.contextMenu.destroy()
            list.contextMenu = null
            gMainListModel.selectIndex(0)
            gUIState.mainVisible = true
            list.openContextMenu(Qt.point(12, 12))
            tryVerify(function () { return list.contextMenu !== null && list.contextMenu.opened }, 2000)
            verify(!list.menuPending)
            compare(list.menuEntryNames()[0], "restoreEntry")
            list.contextMenu.close()
            gUIState.mainVisible = false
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
            sidebar.openMenu(data.type, data.uuid, 20, 20)
            let entry = null
            for (let i = 0; i < sidebar.contextMenu.count; ++i)
                if (sidebar.contextMenu.itemAt(i).objectName === data.entry)
                    entry = sidebar.contextMenu.itemAt(i)
            verify(entry !== null)
            sidebar.contextMenu.close()
            entry.triggered()
            tryCompare(sidebar.input, "opened", true)
            sidebar.input.field.text = data.typed
            compare(sidebar.input.field.text, data.kept)
            harness.reply(data.command, { success: true })
            sidebar.input.save()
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
            gSidebarModel.sidebarItemSelected(data.type, data.uuid, "primary", data.tag)
            if (data.remove) {
                harness.reply("folder/list", { success: true,
                              folders: [{ uuid: "t-empty", title: "empty", vault_uuid: "primary" }] })
                harness.reply("template/get_categories", { success: true, categories: [{ uuid: "login", title: "Logins" }],
                              "categories-custom": [] })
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
            cPreferences.showOld = true
            const tree = sidebar.tree.treemodel
            let index = -1
            for (let i = 0; i < tree.count; ++i)
                if (tree.get(i).uuid === data.uuid)
                    index = i
            verify(index >= 0)
            sidebar.tree.select(index)
            compare(gSidebarModel.selectedUUID, data.uuid)
            const selections = signalSpy.createObject(test, { target: gSidebarModel, signalName: "itemSelected" })
            cPreferences.showOld = data.showOld
            sidebar.tree.reload()
            compare(gSidebarModel.selectedUUID, data.kept ? data.uuid : "allitems")
            compare(gSidebarModel.selectedType, data.kept ? KelvraEnum.SidebarSelection_Audit : KelvraEnum.SidebarSelection_AllItems)
            compare(selections.count, data.kept ? 0 : 1)
            // The highlighted row is the selection, never none.
            const current = sidebar.tree.treeview.currentIndex
            verify(current >= 0)
            compare(sidebar.tree.treemodel.get(current).uuid, gSidebarModel.selectedUUID)
            cPreferences.showOld = true
            sidebar.tree.select(0)
        }

        // The next and previous group actions step through the entries and
        // pass over the section headers.
        function test_q_groupActionsStepOverSections() {
            restoreSidebarLists()
            sidebar.tree.select(0)
            gActions.nextGroupAction.trigger()
            compare(gSidebarModel.selectedUUID, "favorites")
            gActions.nextGroupAction.trigger()
            compare(gSidebarModel.selectedUUID, "login")
            compare(sidebar.tree.treemodel.get(sidebar.tree.treeview.currentIndex - 1).uuid, "categories")
            gActions.prevGroupAction.trigger()
            compare(gSidebarModel.selectedUUID, "favorites")
            gActions.prevGroupAction.trigger()
            gActions.prevGroupAction.trigger()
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
                { uuid: "t-empty", title: "empty", vault_uuid: "primary" },
                { uuid: "t-long", title: "a tag with a name far too long for the sidebar to show", vault_uuid: "primary" }] })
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
            gMainListModel.selectIndex(1)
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
        // row only when none is current; the search box leaves the paging and
        // menu keys to the list.
        function test_t_enterAndPagingFromTheSearchBox_data() {
            return [
                { tag: "Enter with no current row", key: Qt.Key_Enter, current: -1, selected: [0], now: 0, listFocus: true },
                { tag: "Return with no current row", key: Qt.Key_Return, current: -1, selected: [0], now: 0, listFocus: true },
                { tag: "Return with a current row", key: Qt.Key_Return, current: 3, selected: [], now: 3, listFocus: true },
                { tag: "Page Down", key: Qt.Key_PageDown, current: 0, selected: [], moves: 1, listFocus: false },
                { tag: "Page Up", key: Qt.Key_PageUp, current: 9, selected: [], moves: -1, listFocus: false }
            ]
        }
        function test_t_enterAndPagingFromTheSearchBox(data) {
            showAll()
            const view = page.list.listView
            const activations = signalSpy.createObject(test, { target: page.list, signalName: "itemActivated" })
            page.searchField.forceActiveFocus()
            view.currentIndex = data.current
            keyClick(data.key)
            compare(view.activeFocus, data.listFocus)
            compare(page.searchField.activeFocus, !data.listFocus)
            compare(gMainListModel.getSelectedIndexes(), data.selected)
            compare(activations.count, 0)
            if (data.moves)
                verify((view.currentIndex - data.current) * data.moves > 0)
            else
                compare(view.currentIndex, data.now)
            compare(page.searchField.text, "")
        }

        function smallSidebar() {
            return Qt.createComponent("qrc:/qml/components/sidebar/SidebarSmall.qml").createObject(window, { width: 48, height: 700 })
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
            const active = gVaultModel.activeVaultUUID
            harness.reply("sync/get_sync", { success: true, sync_enabled: 9 })
            gVaultModel.setActiveVaultUUID("primary")
            gVaultModel.refresh()
            compare(header.syncState.remoteId, 9)
            compare(findNamed(header, "headerSyncIcon").remoteId, 9)
            gVaultModel.setActiveVaultUUID(active)
            small.destroy()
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
            const small = smallSidebar()
            gSidebarModel.sidebarItemSelected(KelvraEnum.SidebarSelection_Trash, "trash", "", "Trash")
            const expands = signalSpy.createObject(test, { target: small, signalName: "showSidebar" })
            mouseClick(findNamed(small, data.button))
            compare(expands.count, data.expands || 0)
            compare(gSidebarModel.selectedType, data.type)
            compare(gSidebarModel.selectedUUID, data.uuid)

            const identities = findNamed(small, "small_identities")
            const addItem = findNamed(small, "small_addItem")
            verify(addItem.mapToItem(small, 0, 0).y - identities.mapToItem(small, 0, identities.height).y > 200)
            let built = 0
            small.buildToolbarMenu = function (parent) { ++built; return toolbarMenu.createObject(parent) }
            mouseClick(findNamed(small, "small_more"))
            compare(built, 1)
            tryCompare(small.menu, "opened", true)
            small.menu.close()
            small.destroy()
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
            page.list.listView.forceActiveFocus()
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
            gUIState.selectedGroup = KelvraEnum.SidebarSelection_TOTP
            const label = page.totpCountdown
            tryCompare(label, "visible", true)
            compare(label.text, data.text)
            verify(Qt.colorEqual(label.color, data.error ? Theme.errorColor : "green"))
            gUIState.selectedGroup = KelvraEnum.SidebarSelection_AllItems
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
        }

        function test_zb_deleteKeysAskToTrash_data() {
            return [ { tag: "Delete", key: Qt.Key_Delete }, { tag: "Backspace", key: Qt.Key_Backspace } ]
        }
        function test_zb_deleteKeysAskToTrash(data) {
            showAll()
            mouseClick(row(2))
            keyClick(data.key)
            const confirm = page.list.confirm
            tryCompare(confirm, "opened", true)
            compare(confirm.messageText, "Are you sure you want to move item02 to trash?")
            confirm.doReject()
            tryCompare(confirm, "opened", false)
            compare(harness.commandCount("item/move_trash"), 0)
        }

        function test_zc_selectAllNeedsTheListsFocus_data() {
            return [ { tag: "list focused", list: true, count: 12 }, { tag: "search box focused", list: false, count: 0 } ]
        }
        function test_zc_selectAllNeedsTheListsFocus(data) {
            showAll()
            if (data.list)
                page.list.listView.forceActiveFocus()
            else
                page.searchField.forceActiveFocus()
            gActions.selectAllAction.trigger()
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
            showAll()
            const inTrash = data.type === KelvraEnum.SidebarSelection_Trash
            if (inTrash) {
                gMainListModel.selectIndex(0)
                gMainListModel.updateTrash(1)
                tryVerify(function () { return harness.commandCount("item/move_trash") === 1 }, 5000)
            }
            gSidebarModel.sidebarItemSelected(data.type, data.uuid, "", data.tag)
            tryVerify(function () {
                return !gMainListModel.loading && gMainListModel.proxyModel.rowCount() === (inTrash ? 1 : 12)
            }, 5000)
            gMainListModel.selectIndex(0)
            harness.reply(data.command, { success: true })
            page.list.buildContextMenu(Qt.point(10, 10))
            const menu = page.list.contextMenu
            let entry = null
            for (let i = 0; i < menu.count; ++i) {
                const item = menu.itemAt(i)
                if ((item.action ? item.action.objectName : item.objectName) === data.entry)
                    entry = item
            }
            verify(entry !== null)
            menu.close()
            entry.action.trigger()
            if (data.confirm) {
                tryCompare(page.list.confirm, "opened", true)
                compare(page.list.confirm.messageText, data.confirm)
                page.list.confirm.doAccept()
            }
            tryVerify(function () { return harness.commandCount(data.command) === 1 }, 5000)
            compare(harness.lastData(data.command).item_meta_list.length, 1)
            // Nothing stays in the trash for the tests that follow.
            harness.clearCommands()
            gSidebarModel.sidebarItemSelected(KelvraEnum.SidebarSelection_AllItems, "allitems", "", "All items")
        }

        // The empty state: the back end's picture and text, "Loading…" with
        // no picture while it loads, and nothing at all while locked.
        function test_ze_theEmptyStateAndLoading() {
            const list = emptyList.createObject(window, { width: 300, height: 400 })
            const state = findNamed(list, "emptyState")
            const text = findNamed(list, "emptyText")
            const picture = findNamed(list, "emptyPicture")
            verify(state.visible)
            verify(!list.listView.visible)
            compare(text.text, "Loading…")
            verify(!picture.visible)
            list.backend.loading = false
            compare(text.text, "Nothing in this tag")
            verify(picture.visible)
            compare(String(picture.source), "image://customicon/empty.png")
            cPrimaryVault.state = KelvraEnum.VaultState_Locked
            list.backend.reloadEmptyIndicator(false)
            verify(!state.visible)
            verify(!list.listView.visible)
            cPrimaryVault.state = KelvraEnum.VaultState_Ready
            list.destroy()
        }

        // The empty-state picture follows a theme switched while the list is empty.
        function test_zf_theEmptyPictureFollowsTheTheme() {
            const list = themedEmptyList.createObject(window, { width: 300, height: 400 })
            list.backend.loading = false
            const picture = findNamed(list, "emptyPicture")
            compare(String(picture.source), "image://customicon/empty-light.png")
            stylePreferences.useDarkTheme = true
            KelvraStyle.changeTheme()
            compare(String(picture.source), "image://customicon/empty-dark.png")
            stylePreferences.useDarkTheme = false
            KelvraStyle.changeTheme()
            compare(String(picture.source), "image://customicon/empty-light.png")
            list.destroy()
        }

        // A one-time code as subtitle is as large as the title; other
        // subtitles are a point smaller.
        function test_zg_theSubtitleSizeByGroup_data() {
            return [ { tag: "all items", group: KelvraEnum.SidebarSelection_AllItems, smaller: 1 },
                     { tag: "one-time codes", group: KelvraEnum.SidebarSelection_TOTP, smaller: 0 } ]
        }
        function test_zg_theSubtitleSizeByGroup(data) {
            showAll()
            gUIState.selectedGroup = data.group
            const title = findNamed(row(1), "itemTitle")
            const subtitle = findNamed(row(1), "itemSubtitle")
            compare(subtitle.font.pointSize, title.font.pointSize - data.smaller)
            gUIState.selectedGroup = KelvraEnum.SidebarSelection_AllItems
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
            gUIState.mainVisible = !gUIState.mainVisible
            compare(page.list.modifier, "")
            gUIState.mainVisible = !gUIState.mainVisible
            keyRelease(Qt.Key_Shift)
        }

        // Ctrl and a row's number choose that row of the vault switcher.
        function test_zi_ctrlAndANumberChooseAVault_data() {
            return [ { tag: "Ctrl+2", key: Qt.Key_2, vault: "11111111-1111-4111-8111-111111111111" },
                     { tag: "Ctrl+0", key: Qt.Key_0, vault: "all" },
                     { tag: "Ctrl+1", key: Qt.Key_1, vault: "primary" } ]
        }
        function test_zi_ctrlAndANumberChooseAVault(data) {
            const active = gVaultModel.activeVaultUUID
            tryCompare(gVaultModel, "vaultCount", 2)
            gVaultModel.setActiveVaultUUID(data.vault === "primary" ? "all" : "primary")
            gUIState.mainVisible = true
            page.list.listView.forceActiveFocus()
            keyClick(data.key, Qt.ControlModifier)
            compare(gVaultModel.activeVaultUUID, data.vault)
            gUIState.mainVisible = false
            gVaultModel.setActiveVaultUUID(active)
        }

        function test_j_theHeaderShowsTheActiveVaultAndItsSyncState() {
            compare(sidebar.vaultHeader.title, gVaultModel.getVaultNameForUUID(gVaultModel.activeVaultUUID))
            const vaultPopups = signalSpy.createObject(test, { target: sidebar, signalName: "showVaultPopup" })
            sidebar.vaultHeader.clicked()
            compare(vaultPopups.count, 1)
        }
    }

    Component { id: signalSpy; SignalSpy {} }
    Component {
        id: emptyList
        ItemList { backend: StandInListBackend {} }
    }
    Component {
        id: themedEmptyList
        ItemList {
            backend: StandInListBackend {
                emptyIcon: "image://customicon/empty-%1.png".arg(stylePreferences.useDarkTheme ? "dark" : "light")
            }
        }
    }
    Component { id: toolbarMenu; Menu { MenuItem { text: "Settings" } } }
    StandInEditAction { id: stubActions }
    StandInRowDetail { id: stubDetail }
}
