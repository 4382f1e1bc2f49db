import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0
import ".."
import "../../controls"
import "../vaults"
import "../../actions/shortcutbuilder.js" as ShortcutBuilder

// The full sidebar: the active vault's name, the tree and the pop-ups for
// creating, renaming and deleting tags and categories and emptying the trash.
Page {
    id: sidebarPage
    objectName: "Sidebar"

    signal hideSidebar()
    signal showSidebar()
    signal showVaultPopup()

    property string vaultTitle: ""
    property string vaultImage: ""
    property string failureText: ""
    readonly property alias tree: tree
    readonly property alias input: input
    readonly property alias confirm: confirm
    readonly property alias vaultHeader: vaultHeader
    readonly property alias iconChooser: iconChooser
    readonly property alias contextMenu: contextMenu
    readonly property alias mainToolBar: mainToolBar
    readonly property alias categoryPopup: categoryPopup

    function refreshVault() {
        vaultTitle = gVaultModel.getVaultNameForUUID(gVaultModel.activeVaultUUID)
        vaultImage = gVaultModel.getVaultIconForUUID(gVaultModel.activeVaultUUID, true)
    }

    function showFailure(text) {
        failureText = text
        if (text !== "")
            failureTimer.restart()
    }

    function ask(name, message, action) {
        confirm.objectName = name
        confirm.messageText = message
        confirm.acceptAction = action
        confirm.open()
    }

    // Tag names refuse the list separator and the path separator; category
    // names go as typed, so `refused` is empty for them.
    function askInput(title, filled, handler, x, y, refused) {
        input.titleText = title
        input.inputFilledText = filled
        input.unallowedCharacters = refused === undefined ? ",:" : refused
        input.saveHandler = handler
        input.x = x
        input.y = y
        input.open()
    }

    // A tag that holds items or sub-tags is deleted only after the user agrees.
    function deleteTag(uuid, name) {
        const remove = function () { sidebarPage.showFailure(gSidebarModel.sidebarFolderDeleteClicked(uuid)) }
        if (gSidebarModel.folderContainsChild(uuid))
            ask("deleteTagConfirmation", qsTr("Are you sure you want to delete tag %1?").arg(name), remove)
        else
            remove()
    }

    function deleteCategory(uuid, name) {
        ask("deleteCategoryConfirmation", qsTr("Are you sure you want to delete the category %1?").arg(name),
            function () { sidebarPage.showFailure(gSidebarModel.sidebarCategoryDeleteClicked(uuid)) })
    }

    function emptyTrash() {
        const count = gSidebarModel.getCount(KelvraEnum.SidebarSelection_Trash, "trash")
        ask("emptyTrashConfirmation",
            count === 1 ? qsTr("Are you sure you want to permanently delete %1 item?").arg(count)
                        : qsTr("Are you sure you want to permanently delete %1 items?").arg(count),
            function () { sidebarPage.showFailure(gSidebarModel.emptyTrash()) })
    }

    function addEntry(text, name, handler) {
        const entry = entryComponent.createObject(contextMenu, { text: text, objectName: name })
        entry.triggered.connect(handler)
        contextMenu.addItem(entry)
    }

    function openMenu(type, uuid, x, y) {
        while (contextMenu.count > 0)
            contextMenu.takeItem(0).destroy()
        const index = tree.treemodel.count > 0 ? indexOf(type, uuid) : -1
        const name = index >= 0 ? tree.treemodel.get(index).name : ""
        if (type === KelvraEnum.SidebarSelection_Folders) {
            addEntry(qsTr("Rename"), "edit-folder", function () {
                askInput(qsTr("Rename Tag"), name, function (text) { return gSidebarModel.sidebarFolderRenamed(uuid, text) }, x, y)
            })
            addEntry(qsTr("Change Icon"), "icon-folder", function () { chooseIcon(type, uuid, x, y) })
            addEntry(qsTr("Delete"), "delete-folder", function () { deleteTag(uuid, name) })
            addEntry(qsTr("Create Subtag"), "create-folder", function () {
                askInput(qsTr("Create Subtag"), "", function (text, vault) {
                    return gSidebarModel.sidebarFolderNewClicked(text, uuid, vault)
                }, x, y)
            })
        } else if (type === KelvraEnum.SidebarSelection_Categories && uuid.indexOf("-") >= 0) {
            addEntry(qsTr("Rename"), "edit-category", function () {
                askInput(qsTr("Rename Category"), name, function (text) { return gSidebarModel.sidebarCategoryRenamed(uuid, text) }, x, y, "")
            })
            addEntry(qsTr("Change Icon"), "icon-category", function () { chooseIcon(type, uuid, x, y) })
            addEntry(qsTr("Delete"), "delete-category", function () { deleteCategory(uuid, name) })
        } else if (type === KelvraEnum.SidebarSelection_Trash) {
            addEntry(qsTr("Empty Trash"), "empty-trash", emptyTrash)
        } else if (type === KelvraEnum.SidebarSelection_Section && uuid === "categories") {
            addEntry(qsTr("Edit Categories"), "edit-categories", editCategories)
        } else if (type === KelvraEnum.SidebarSelection_Section && uuid === "folders") {
            addEntry(qsTr("Add Tag"), "add-tag", function () { newTag(x, y) })
        }
        if (contextMenu.count > 0)
            contextMenu.popup(sidebarPage, x, y)
    }

    function indexOf(type, uuid) {
        for (let i = 0; i < tree.treemodel.count; ++i) {
            const r = tree.treemodel.get(i)
            if (r.type === type && r.uuid === uuid)
                return i
        }
        return -1
    }

    function editCategories() {
        categoryPopup.x = 20
        categoryPopup.y = 40
        categoryPopup.open()
    }

    function newTag(x, y) {
        askInput(qsTr("Add Tag"), "", function (text, vault) {
            return gSidebarModel.sidebarFolderNewClicked(text, "", vault)
        }, x, y)
    }

    // The sync settings of the active vault; the all-vaults view shows the primary vault's.
    function openSyncSettings() {
        const uuid = gVaultModel.activeVaultUUID === "all" ? "primary" : gVaultModel.activeVaultUUID
        gRootItem.pushScreen("VaultPopup", { vaultUUID: uuid })
    }

    function chooseIcon(type, uuid, x, y) {
        iconChooser.targetType = type
        iconChooser.targetUuid = uuid
        iconChooser.x = Math.min(x, sidebarPage.width - iconChooser.width)
        iconChooser.y = y
        iconChooser.open()
    }

    function iconChosen(iconId) {
        iconChooser.close()
        const id = parseInt(iconId)
        showFailure(iconChooser.targetType === KelvraEnum.SidebarSelection_Folders
                    ? gSidebarModel.sidebarFolderIconChanged(iconChooser.targetUuid, id)
                    : gSidebarModel.sidebarCategoryIconChanged(iconChooser.targetUuid, id))
    }

    // Ctrl+0 to Ctrl+9 choose the rows of the vault switcher, whose labels show them.
    function rebuildVaultShortcuts() {
        if (gVaultModel.vaultCount > 1)
            ShortcutBuilder.rebuildVaultShortcuts(sidebarPage, gVaultModel.vaultCount)
    }

    Component.onCompleted: {
        refreshVault()
        rebuildVaultShortcuts()
    }
    Connections {
        target: gVaultModel
        ignoreUnknownSignals: true
        function onActiveVaultUUIDChanged() { sidebarPage.refreshVault() }
        function onModelRefreshDone() { sidebarPage.refreshVault() }
        function onVaultCountChanged() {
            sidebarPage.refreshVault()
            sidebarPage.rebuildVaultShortcuts()
        }
    }
    Timer { id: failureTimer; interval: 5000; onTriggered: sidebarPage.failureText = "" }

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            SidebarVaultFooter {
                id: vaultHeader
                objectName: "vaultHeader"
                iconSource: sidebarPage.vaultImage
                title: sidebarPage.vaultTitle
                vaultUUID: gVaultModel.activeVaultUUID
                Layout.fillWidth: true
                onClicked: sidebarPage.showVaultPopup()
            }
            VaultCloudIcon {
                objectName: "syncIcon"
                remoteId: vaultHeader.syncState.remoteId
                iconColor: vaultHeader.systemColors.text
                clickable: true
                Layout.rightMargin: 10
                onClicked: sidebarPage.openSyncSettings()
            }
        }
    }

    footer: MainToolBar { id: mainToolBar }

    SideTree {
        id: tree
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: failureLabel.top }
        onShowContextMenu: sidebarPage.openMenu(type, uuid, x, y)
        onActionNewFolder: sidebarPage.newTag(x, y)
        onActionNewCategory: sidebarPage.openMenu(KelvraEnum.SidebarSelection_Section, "categories", x, y)
        onCollapse: sidebarPage.hideSidebar()
        onDropFailed: sidebarPage.showFailure(message)
    }
    Label {
        id: failureLabel
        objectName: "sidebarFailure"
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: failureText !== "" ? 6 : 0 }
        wrapMode: Text.Wrap
        color: "#FF3B2F"
        text: sidebarPage.failureText
        height: text !== "" ? implicitHeight : 0
    }

    Component { id: entryComponent; MenuItem {} }
    Menu { id: contextMenu; objectName: "sidebarMenu" }
    InputPopover { id: input; vaultChooserVisible: true }
    CategoryPopup { id: categoryPopup }
    Popup {
        id: iconChooser
        objectName: "iconChooser"
        property int targetType: 0
        property string targetUuid: ""
        width: 240
        height: 280
        padding: 0
        contentItem: Loader {
            active: iconChooser.visible
            source: "../../items/IconChooser.qml"
            onLoaded: item.iconSelected.connect(sidebarPage.iconChosen)
        }
    }
    ConfirmPopup {
        id: confirm
        property var acceptAction: null
        parent: Overlay.overlay
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? (parent.height - height) / 2 : 0
        titleText: qsTr("Warning")
        acceptButtonText: qsTr("Delete")
        onAccepted: if (acceptAction) acceptAction()
    }
}
