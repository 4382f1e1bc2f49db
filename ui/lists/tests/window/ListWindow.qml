import QtQuick 2.9
import QtQuick.Controls 2.3
import "qrc:/qml"
import "qrc:/qml/actions"
import "qrc:/qml/globals"
import "../../../../qml/tests"

// The main page stack of the program, as the main window holds it: the sidebar,
// the main page and the item page side by side, as the window test drives them.
Rectangle {
    id: host
    width: 1000
    height: 720
    color: "white"

    // The window the page stack sets its title on.
    StandInWindow { id: mainWindow }

    UIState { id: gUIState }
    readonly property alias uiState: gUIState
    GlobalActions { id: gActions }
    MainStack { id: mainStack; anchors.fill: parent }
    // The vault list below sits beside the main stack, not on it: its pages reach the main
    // stack's page stack as they do from the settings panel the program pushes on it.
    readonly property StackView gPageStack: mainStack.gPageStack

    // The stack's first page: sidebar, main page and item page side by side.
    property var layout: null
    readonly property var sidebar: layout ? findNamed(layout, "sidePane").item : null
    readonly property var page: layout ? findNamed(layout, "masterPane").item : null
    Component.onCompleted: layout = mainStack.gPageStack.get(0)
    // Window coordinates of the centre of a list row, or (-1, -1).
    function rowCenter(index) {
        const item = page.list.listView.itemAtIndex(index)
        if (!item)
            return Qt.point(-1, -1)
        return item.mapToItem(null, item.width / 2, item.height / 2)
    }
    function sideRowCenter(uuid) {
        const view = sidebar.tree.treeview
        for (let i = 0; i < view.count; ++i) {
            if (sidebar.tree.treemodel.get(i).uuid === uuid) {
                view.positionViewAtIndex(i, ListView.Contain)
                const item = view.itemAtIndex(i)
                return item ? item.mapToItem(null, item.width / 2, item.height / 2) : Qt.point(-1, -1)
            }
        }
        return Qt.point(-1, -1)
    }
    // Window coordinates of the centre of a tree row while the tree shows it, or (-1, -1).
    function sideRowShown(uuid) {
        const view = sidebar.tree.treeview
        for (let i = 0; i < view.count; ++i) {
            if (sidebar.tree.treemodel.get(i).uuid !== uuid)
                continue
            const item = view.itemAtIndex(i)
            const middle = item ? item.y + item.height / 2 : -1
            if (!item || middle < view.contentY || middle > view.contentY + view.height)
                return Qt.point(-1, -1)
            return item.mapToItem(null, item.width / 2, item.height / 2)
        }
        return Qt.point(-1, -1)
    }
    // The tree's scroll bar: the middle of its handle, and the bar's lowest point; (-1, -1) when none shows.
    function sideBarHandle() {
        const bar = sidebar.tree.treeview.ScrollBar.vertical
        return bar && bar.visible && bar.size < 1 ? itemCenter(bar.contentItem) : Qt.point(-1, -1)
    }
    function sideBarEnd() {
        const bar = sidebar.tree.treeview.ScrollBar.vertical
        return bar && bar.visible ? bar.mapToItem(null, bar.width / 2, bar.height - 1) : Qt.point(-1, -1)
    }
    function sideSelected() { return sidebar.tree.treemodel.get(sidebar.tree.treeview.currentIndex).uuid }
    // The count the tree shows beside an entry, as its badge reads.
    function sideRowCount(uuid) {
        const view = sidebar.tree.treeview
        for (let i = 0; i < view.count; ++i) {
            if (sidebar.tree.treemodel.get(i).uuid === uuid) {
                const item = view.itemAtIndex(i)
                const badge = item ? findNamed(item, "rowCount") : null
                return badge ? badge.text : ""
            }
        }
        return ""
    }
    function itemCenter(item) { return item.mapToItem(null, item.width / 2, item.height / 2) }
    function searchCenter() { return itemCenter(page.searchField) }
    function sortCenter() { return itemCenter(page.sortLabel) }
    function sortEntryCenter(index) { return itemCenter(page.sortMenu.itemAt(index)) }
    function confirmOpen() { return page.list.confirm.opened }
    function confirmMessage() { return page.list.confirm.messageText }
    // The settings' vault list over the main page.
    function openVaultList() {
        vaultStack.visible = true
        vaultStack.push("qrc:/qml/components/vaults/VaultListPage.qml", {}, StackView.Immediate)
        return true
    }
    function vaultRowCenter(index) {
        const list = vaultStack.get(0).list
        const item = list.itemAtIndex(index)
        return item ? item.mapToItem(null, item.width / 2, item.height / 2) : Qt.point(-1, -1)
    }
    function vaultPageShown() { return vaultStack.currentItem ? vaultStack.currentItem.objectName : "" }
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
        if (item.contentItem && item.contentItem !== item)
            return findNamed(item.contentItem, name)
        return null
    }
    function namedCenter(parentItem, name) {
        const item = findNamed(parentItem, name)
        return item && item.visible ? itemCenter(item) : Qt.point(-1, -1)
    }
    function pwnedHeader() { return page.listHeader.pwnedHeader }
    function pwnedStatus() { return pwnedHeader().status }
    function pwnedButtonCenter(name) { return namedCenter(pwnedHeader(), name) }
    function pwnedConfirm() { return pwnedHeader().confirm.opened ? pwnedHeader().confirm.objectName : "" }
    function pwnedConfirmButtonCenter(name) { return namedCenter(pwnedHeader().confirm.contentItem, name) }
    function menuEntryCenter(name) {
        const index = page.list.menuEntryNames().indexOf(name)
        return index >= 0 ? itemCenter(page.list.contextMenu.itemAt(index)) : Qt.point(-1, -1)
    }
    function changeCategoryOpen() { return page.list.changeCategory.opened }
    function categoryRowCenter(uuid) { return namedCenter(page.list.changeCategory.list.contentItem, "category_" + uuid) }
    function rowTitle(index) {
        return page.list.backend.proxyModel.data(page.list.backend.proxyModel.index(index, 0), 258)
    }

    StackView {
        id: vaultStack
        objectName: "vaultStack"
        x: 260
        width: parent.width - 260
        height: parent.height
        visible: false
        background: Rectangle { color: "white" }
    }
}
