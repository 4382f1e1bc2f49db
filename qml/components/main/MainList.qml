import QtQuick 2.9
import QtQuick.Controls 2.3
import Kelvra 1.0
import ".."
import "../../controls"
import "../../actions/menubuilder.js" as MenuBuilder

// The main window's item list: the rows of gMainListModel with the context
// menu and the confirmations of the actions on the selected items.
ItemList {
    id: root
    objectName: "mainList"

    backend: gMainListModel
    allowDrag: gMainListModel.dragEnabled
    multiselection: true
    width: 240
    property point tagEditorPosition: Qt.point(0, 0)
    readonly property int group: gUIState.selectedGroup
    readonly property bool inTrash: gSidebarModel.selectedType === KelvraEnum.SidebarSelection_Trash
    readonly property bool inArchive: gSidebarModel.selectedType === KelvraEnum.SidebarSelection_Archived
    property string lastMessage: ""
    readonly property alias confirm: confirm
    // The menu of the last right click, made afresh each time.
    property var contextMenu: null
    property point pendingMenuPoint: Qt.point(0, 0)
    property bool menuPending: false
    readonly property alias changeCategory: changeCategory
    readonly property alias exportResult: exportResult
    readonly property bool inAttachments: gSidebarModel.selectedType === KelvraEnum.SidebarSelection_Attachment
    // The folder the attachments go to; a test puts its own chooser here.
    property var chooseFolder: function () { return folderPicker.selectFolder(false) }

    // The program's actions, detail model and toast; a test hands in its own.
    property var actions: gActions
    property var detail: gDetailModel
    property var showToast: function (text) { gPageStack.showMainToast(text) }

    signal showTagEditor(point where)
    signal showAddToVault(int count)

    function selectedTitle() {
        const metas = gMainListModel.getSelectedItemMetas()
        return metas.length === 1 ? metas[0].title : ""
    }

    // The uuids of the items the open question names.
    property var askedItems: []

    function selectedUuids() {
        return gMainListModel.getSelectedItemMetas().map(function (meta) { return meta.vault_uuid + "/" + meta.uuid })
    }

    function stillAsked() { return JSON.stringify(selectedUuids()) === JSON.stringify(askedItems) }

    // A selection that turns to other items under the open question (a search landing after
    // Delete) withdraws it: accepting would act on items it does not name. A reload empties the
    // selection only until it is restored.
    function withdrawStaleQuestion() {
        if (confirm.opened && selectedUuids().length > 0 && !stillAsked())
            confirm.close()
    }

    // The delete action asks first; in Trash it deletes for good.
    function askDelete() {
        const count = gMainListModel.getSelectedItemMetas().length
        if (count === 0)
            return
        askedItems = selectedUuids()
        const title = selectedTitle()
        if (inTrash)
            confirm.messageText = count === 1 ? qsTr("Are you sure you want to permanently delete %1?").arg(title)
                                              : qsTr("Are you sure you want to permanently delete %1 items?").arg(count)
        else
            confirm.messageText = count === 1 ? qsTr("Are you sure you want to move %1 to trash?").arg(title)
                                              : qsTr("Are you sure you want to move %1 items to trash?").arg(count)
        confirm.acceptAction = function () {
            if (!root.stillAsked())
                return
            if (root.inTrash)
                gMainListModel.deleteSelectedItems()
            else
                root.trashSelected()
        }
        confirm.open()
    }

    // The toasts of this list's own archive, trash and restore actions, by
    // command action in the order they were started: the results arrive
    // without an id, and other screens run actions of their own.
    property var pendingToasts: ({})

    function showOutcome(success, successText) {
        const text = success ? successText : qsTr("The items could not be moved.")
        if (text === "")
            return
        lastMessage = text
        showToast(text)
    }

    // Runs one background action; its toast waits for the result.
    function runWithToast(action, run, successText) {
        const queue = pendingToasts[action] || []
        queue.push(successText)
        pendingToasts[action] = queue
        if (!run()) {
            queue.pop()
            showOutcome(false, successText)
        }
    }

    Connections {
        target: gMainListModel
        function onSelectedIndexChanged() { root.withdrawStaleQuestion() }
        function onShowDetailForItemMeta() { root.withdrawStaleQuestion() }
        function onActionFinished(action, success) {
            const queue = root.pendingToasts[action]
            if (queue && queue.length > 0)
                root.showOutcome(success, queue.shift())
        }
    }

    function trashSelected() {
        runWithToast("move_trash", function () { return gMainListModel.updateTrash(1) }, "")
    }

    function archiveSelected() {
        const count = gMainListModel.getSelectedItemMetas().length
        const text = count === 1 ? qsTr("1 item archived") : qsTr("%1 items archived").arg(count)
        runWithToast("move_archived", function () { return gMainListModel.updateArchive(1) }, text)
    }

    function restoreSelected() {
        if (inArchive)
            runWithToast("restore_from_archived", function () { return gMainListModel.updateArchive(0) }, "")
        else
            runWithToast("restore_from_trash", function () { return gMainListModel.updateTrash(0) }, "")
    }

    function openChangeCategory() {
        if (gMainListModel.getSelectedItemMetas().length === 0)
            return
        changeCategory.x = Math.max(0, (root.width - changeCategory.width) / 2)
        changeCategory.y = 40
        changeCategory.open()
    }

    // The attachments of the selected items go into a folder the user picks;
    // the outcome shows either way.
    function exportAttachments() {
        const folder = chooseFolder()
        if (!folder)
            return
        const ok = gMainListModel.exportAttachmentsForSelectedItems(gUtilityWorker.covertFilePathToFileUrl(folder))
        exportResult.messageText = ok ? qsTr("Attachments have been successfully exported.")
                                      : qsTr("There was an error while exporting attachments.")
        exportResult.open()
    }

    function addEntry(text, name, handler) {
        const action = entryAction.createObject(contextMenu, { text: text, objectName: name })
        action.triggered.connect(handler)
        contextMenu.addAction(action, false)
    }

    function addEnabled(action) {
        if (action && action.enabled)
            contextMenu.addAction(action, false)
    }

    // The menu needs the selection's state, so a fresh selection first waits
    // until the detail shows it.
    function openContextMenu(where) {
        if (gUIState.activeMenu)
            gUIState.activeMenu.closeMenu()
        if (!gUIState.mainVisible)
            return
        if (!gUIState.itemVisible && !gUIState.multiSelected && gMainListModel.selectedCount > 0) {
            pendingMenuPoint = where
            menuPending = true
            menuFallback.restart()
            return
        }
        menuPending = false
        menuFallback.stop()
        buildContextMenu(where)
    }

    function buildContextMenu(where) {
        if (contextMenu)
            contextMenu.destroy()
        contextMenu = MenuBuilder.getMenuTemplate(root, false)
        const a = actions || {}
        const selected = gSidebarModel.selectedUUID
        if (inTrash || inArchive) {
            addEntry(qsTr("Restore"), "restoreEntry", restoreSelected)
            addEnabled(a.deleteAction)
            contextMenu.popup(root, where.x, where.y)
            return
        }
        const type = gSidebarModel.selectedType
        if (type === KelvraEnum.SidebarSelection_Attachment)
            addEntry(qsTr("Export Attachments"), "exportAttachmentsEntry", exportAttachments)
        if (type === KelvraEnum.SidebarSelection_Audit && selected !== "breached" && selected !== "twoFA") {
            if (selected === "excluded")
                addEntry(qsTr("Include in Password Audit"), "includeEntry",
                         function () { gMainListModel.updateExcludedFromAudit(0) })
            else
                addEntry(qsTr("Exclude from Password Audit"), "excludeEntry",
                         function () { gMainListModel.updateExcludedFromAudit(1) })
        }
        if (type === KelvraEnum.SidebarSelection_Folders)
            addEntry(qsTr("Untag"), "untagEntry", function () { gMainListModel.removeItemsFromCurrentFolder() })
        if (type === KelvraEnum.SidebarSelection_Favorites && gMainListModel.selectedCount > 1)
            addEntry(qsTr("Remove from Favorite"), "unfavouriteEntry", function () { gMainListModel.updateFavorites(0) })
        const itemActions = [a.editAction, a.duplicateAction, a.favoriteAction, a.deleteAction, a.archiveAction,
                             a.addTagAction, a.changeCategoryAction, a.addToVaultAction]
        for (let i = 0; i < itemActions.length; ++i)
            addEnabled(itemActions[i])
        if (contextMenu.count > 0)
            contextMenu.popup(root, where.x, where.y)
    }

    // The names of the entries of the open menu, in their order.
    function menuEntryNames() {
        const names = []
        for (let i = 0; contextMenu && i < contextMenu.count; ++i) {
            const entry = contextMenu.itemAt(i)
            names.push(entry.action ? entry.action.objectName : entry.objectName)
        }
        return names
    }

    Connections {
        target: gUIState
        function onSingleItemEditableChanged() {
            if (root.menuPending && gUIState.singleItemEditable)
                menuTimer.restart()
        }
        // Trashed and archived rows are never editable; the shown detail is the cue there.
        function onSigleItemActiveChanged() {
            if (root.menuPending && (root.inArchive || root.inTrash) && gUIState.sigleItemActive)
                menuTimer.restart()
        }
    }
    Timer {
        id: menuTimer
        interval: 1
        onTriggered: root.openContextMenu(root.pendingMenuPoint)
    }
    // A selection whose detail never shows still gets its menu, at once rather
    // than whenever the detail turns up later.
    Timer {
        id: menuFallback
        interval: 500
        onTriggered: {
            if (!root.menuPending)
                return
            root.menuPending = false
            root.buildContextMenu(root.pendingMenuPoint)
        }
    }

    Timer {
        id: selectionTimer
        interval: 100
        onTriggered: gMainListModel.handleMainListSelectionChanged()
    }

    // A double click or Enter copies the one-time code in its group and
    // otherwise opens the item: its detail on a phone, its editor elsewhere.
    function activateCurrentItem() {
        const single = gUIState.sigleItemActive
        if (group === KelvraEnum.SidebarSelection_TOTP && single && detail && detail.totpExists) {
            detail.copyFirstFieldOfType("totp")
            showToast(qsTr("One-time code copied to Clipboard"))
            return
        }
        if (inTrash || inArchive)
            return
        if (cDeviceInfo.mode === "mobile") {
            if (detail)
                detail.showDetail()
        } else if (actions && actions.editAction) {
            actions.editAction.trigger()
        }
    }

    Timer {
        id: activationTimer
        interval: 100
        onTriggered: root.activateCurrentItem()
    }

    // On a phone-sized window a tap opens the item's page, once the detail holds the item.
    Timer {
        id: tapTimer
        interval: 150
        onTriggered: {
            if (root.detail && root.detail.showingItem && !root.inTrash && !root.inArchive
                    && gMainListModel.selectedCount === 1)
                root.detail.showDetail()
        }
    }
    onItemClicked: {
        if (cDeviceInfo.mode === "mobile" && modifier === "")
            tapTimer.restart()
    }

    onSelectionChanged: selectionTimer.restart()
    onItemActivated: activationTimer.restart()
    // Delete and Backspace ask about the rows selected now: the delete action waits for the
    // item page to show a fresh selection, and a key pressed before that was lost.
    onRemoveActivated: askDelete()
    onRootContextActivated: tagEditorPosition = where
    onContextActivated: openContextMenu(where)

    Connections {
        target: root.actions && root.actions.deleteAction ? root.actions.deleteAction : null
        ignoreUnknownSignals: true
        function onTriggerDelayed() { root.askDelete() }
    }
    Connections {
        target: root.actions && root.actions.selectAllAction ? root.actions.selectAllAction : null
        ignoreUnknownSignals: true
        function onTriggered() { if (root.listView.activeFocus) gMainListModel.selectAll() }
    }
    Connections {
        target: root.actions && root.actions.archiveAction ? root.actions.archiveAction : null
        ignoreUnknownSignals: true
        function onTriggered() { root.archiveSelected() }
    }

    Connections {
        target: root.actions && root.actions.changeCategoryAction ? root.actions.changeCategoryAction : null
        ignoreUnknownSignals: true
        function onTriggerDelayed() { root.openChangeCategory() }
    }
    Connections {
        target: root.actions && root.actions.addTagAction ? root.actions.addTagAction : null
        ignoreUnknownSignals: true
        function onTriggerDelayed() { root.showTagEditor(root.tagEditorPosition) }
    }
    Connections {
        target: root.actions && root.actions.addToVaultAction ? root.actions.addToVaultAction : null
        ignoreUnknownSignals: true
        function onTriggerDelayed() { root.showAddToVault(gMainListModel.selectedCount) }
    }

    ChangeCategoryPopup {
        id: changeCategory
        onCategorySelected: gMainListModel.moveSelectedItemsToCategory(categoryUUID)
    }
    FilePickerDialog { id: folderPicker }
    ConfirmPopup {
        id: exportResult
        objectName: "exportAttachmentsResult"
        parent: Overlay.overlay
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? (parent.height - height) / 2 : 0
        titleText: qsTr("Export Attachments")
        acceptButtonText: qsTr("OK")
        rejectButtonText: ""
    }

    Component {
        id: entryAction
        Action {}
    }
    ConfirmPopup {
        id: confirm
        objectName: "deleteConfirmation"
        property var acceptAction: null
        parent: Overlay.overlay
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? (parent.height - height) / 2 : 0
        titleText: qsTr("Warning")
        acceptButtonText: root.inTrash ? qsTr("Delete") : qsTr("Move to Trash")
        onAccepted: if (acceptAction) acceptAction()
    }
}
