import QtQuick 2.9
import QtQuick.Controls 2.3
import Kelvra 1.0
import "../../controls"
import "sidetreemodel.js" as SideTreeModel

// The sidebar tree: fixed entries, categories, tags, audit groups and the
// other views, with counts, selection and the drop targets for item rows.
DarkPane {
    id: darkPane
    objectName: "sideTree"

    readonly property alias treemodel: treemodel
    readonly property alias treeview: treeview
    property string cachedUuid: "allitems"

    signal actionTaken()
    signal showContextMenu(int type, string uuid, real x, real y)
    signal actionNewCategory(real x, real y)
    signal actionNewFolder(real x, real y)
    signal collapse()
    signal dropFailed(string message)

    function reload() {
        cachedUuid = gSidebarModel.selectedUUID !== "" ? gSidebarModel.selectedUUID : "allitems"
        SideTreeModel.masterReload(treemodel, gSidebarModel, cPreferences)
        highlightSelection()
    }

    function highlightSelection() {
        treeview.currentIndex = SideTreeModel.indexOfUuid(treemodel, gSidebarModel.selectedType, gSidebarModel.selectedUUID)
    }

    function select(index) {
        const r = treemodel.get(index)
        if (!r || r.type === KelvraEnum.SidebarSelection_Section)
            return
        gSidebarModel.sidebarItemSelected(r.type, r.uuid, r.vaultUUID, r.name)
        treeview.currentIndex = index
        actionTaken()
    }

    function toggle(index) {
        const r = treemodel.get(index)
        if (r.type === KelvraEnum.SidebarSelection_Section) {
            cPreferences[SideTreeModel.sectionPreference[r.uuid]] = r.expanded
        } else {
            SideTreeModel.setTagExpanded(r.uuid, !r.expanded)
        }
        reload()
    }

    // Only the rows of this program's own list are taken, and the rows acted
    // on are those selected now, whatever the drag carried.
    function dropSelection(drop, r) {
        if (!drop.source || drop.source.kelvraItemList !== true) {
            drop.accepted = false
            return
        }
        const metas = gMainListModel.getSelectedItemMetas()
        let failure = ""
        if (r.type === KelvraEnum.SidebarSelection_Favorites)
            failure = gSidebarModel.dropItemsOnFavorites(metas)
        else if (r.type === KelvraEnum.SidebarSelection_Categories)
            failure = gSidebarModel.dropItemsOnCategory(metas, r.uuid, r.vaultUUID)
        else if (r.type === KelvraEnum.SidebarSelection_Folders)
            failure = gSidebarModel.dropItemsOnFolder(metas, r.uuid, r.vaultUUID)
        drop.acceptProposedAction()
        if (failure !== "")
            dropFailed(failure)
    }

    Component.onCompleted: reload()

    Connections {
        target: gSidebarModel
        function onReload() { darkPane.reload() }
        function onReloadFoldersOnly() { darkPane.reload() }
        function onReloadCount() { SideTreeModel.refreshCount(treemodel, gSidebarModel) }
        function onFolderAdded() { darkPane.reload() }
        function onFolderRemoved() { darkPane.reload() }
        function onSelectedTypeChanged() { darkPane.highlightSelection() }
        function onSelectedUUIDChanged() { darkPane.highlightSelection() }
        function onSelectionMovedToAllItems() { darkPane.select(0) }
    }
    Connections {
        target: cPreferences
        function onViewCategoriesChanged() { darkPane.reload() }
        function onViewTagsChanged() { darkPane.reload() }
        function onViewPasswordAuditChanged() { darkPane.reload() }
        function onViewOthersChanged() { darkPane.reload() }
        function onShowOldChanged() { darkPane.reload() }
    }

    ListModel { id: treemodel }

    ListView {
        id: treeview
        objectName: "treeview"
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: collapseButton.top }
        model: treemodel
        clip: true
        keyNavigationEnabled: true
        highlightMoveDuration: 10
        delegate: Rectangle {
            id: entry
            objectName: "sideRow_" + model.uuid
            width: treeview.width
            height: model.type === KelvraEnum.SidebarSelection_Section ? 28 : 32
            color: ListView.isCurrentItem ? darkPane.systemColors.highlight : "transparent"
            border.width: dropArea.containsDrag ? 1 : 0
            border.color: "gray"
            readonly property color content: ListView.isCurrentItem ? darkPane.systemColors.highlightedText
                                                                    : darkPane.systemColors.text

            Text {
                id: arrow
                x: 6 + model.depth * 10
                width: 16
                anchors.verticalCenter: parent.verticalCenter
                text: model.hasChildren ? (model.expanded ? "\u25BE" : "\u25B8") : ""
                color: entry.content
                MouseArea { anchors.fill: parent; enabled: model.hasChildren; onClicked: darkPane.toggle(index) }
            }
            Text {
                objectName: "rowName"
                anchors { left: arrow.right; right: countBadge.left; verticalCenter: parent.verticalCenter; rightMargin: 4 }
                text: model.name
                elide: Text.ElideRight
                font.bold: model.type === KelvraEnum.SidebarSelection_Section
                color: entry.content
            }
            Text {
                id: countBadge
                objectName: "rowCount"
                anchors { right: toolButton.left; rightMargin: 12; verticalCenter: parent.verticalCenter }
                text: model.type !== KelvraEnum.SidebarSelection_Section && cPreferences.showCountInSidebar ? model.count : ""
                color: entry.content
            }
            Text {
                id: toolButton
                objectName: "rowTool"
                anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
                text: model.tool === "add" ? "+" : (model.tool === "more" ? "\u22EF" : "")
                color: entry.content
                z: 2
                MouseArea {
                    anchors.fill: parent
                    enabled: model.tool !== ""
                    onClicked: {
                        const p = mapToItem(darkPane, mouse.x, mouse.y)
                        if (model.tool === "add")
                            darkPane.actionNewFolder(p.x, p.y)
                        else
                            darkPane.actionNewCategory(p.x, p.y)
                    }
                }
            }
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onClicked: {
                    if (mouse.button === Qt.RightButton) {
                        const p = mapToItem(darkPane, mouse.x, mouse.y)
                        darkPane.showContextMenu(model.type, model.uuid, p.x, p.y)
                    } else if (model.type === KelvraEnum.SidebarSelection_Section) {
                        darkPane.toggle(index)
                    } else {
                        darkPane.select(index)
                    }
                }
                onPressAndHold: {
                    const p = mapToItem(darkPane, mouse.x, mouse.y)
                    darkPane.showContextMenu(model.type, model.uuid, p.x, p.y)
                }
            }
            DropArea {
                id: dropArea
                anchors.fill: parent
                enabled: model.dropable
                keys: ["kelvra/item"]
                onDropped: darkPane.dropSelection(drop, treemodel.get(index))
            }
        }
    }
    Button {
        id: collapseButton
        objectName: "collapseButton"
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        flat: true
        text: qsTr("Collapse")
        onClicked: darkPane.collapse()
    }
}
