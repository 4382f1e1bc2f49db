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
    // What was selected before a rebuild, so that the rebuilt tree selects it again.
    property string cachedUuid: "allitems"
    property int cachedType: KelvraEnum.SidebarSelection_AllItems
    property string cachedVaultUUID: ""
    property string cachedName: ""

    signal actionTaken()
    signal showContextMenu(int type, string uuid, real x, real y)
    signal actionNewCategory(real x, real y)
    signal actionNewFolder(real x, real y)
    signal collapse()
    signal dropFailed(string message)

    function reload() {
        cacheSelection()
        SideTreeModel.masterReload(treemodel, gSidebarModel, cPreferences)
        restoreSelection()
    }

    function cacheSelection() {
        const uuid = gSidebarModel.selectedUUID
        cachedUuid = uuid !== "" ? uuid : "allitems"
        cachedType = uuid !== "" ? gSidebarModel.selectedType : KelvraEnum.SidebarSelection_AllItems
        cachedVaultUUID = uuid !== "" ? gSidebarModel.selectedCategoryFolderVaultUUID : ""
        cachedName = uuid !== "" ? gSidebarModel.selectedTitle : qsTr("All items")
    }

    // A tag, category or audit group that went away with the rebuild leaves
    // All items selected.
    function cachedEntryGone() {
        if (cachedType === KelvraEnum.SidebarSelection_Audit)
            return !SideTreeModel.auditGroupOffered(cachedUuid, cPreferences.showOld)
        const entry = cachedType === KelvraEnum.SidebarSelection_Categories
                      || cachedType === KelvraEnum.SidebarSelection_Folders
        return entry && !gSidebarModel.checkIfUuidExistsInCurrentVault(cachedUuid)
    }

    function restoreSelection() {
        if (cachedEntryGone())
            selectAllItems()
        else
            gSidebarModel.sidebarItemSelected(cachedType, cachedUuid, cachedVaultUUID, cachedName)
        highlightSelection()
    }

    function selectAllItems() {
        gSidebarModel.sidebarItemSelected(KelvraEnum.SidebarSelection_AllItems, "allitems", "", qsTr("All items"))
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

    // The next or previous entry that can be selected; section headers are passed over.
    function selectNext() { step(1) }
    function selectPrevious() { step(-1) }
    function step(direction) {
        const index = SideTreeModel.nextSelectable(treemodel, treeview.currentIndex, direction)
        if (index >= 0)
            select(index)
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

    // Item rows go to the entry they are dropped on; a dragged sidebar row is
    // taken only from this tree and changes nothing in the vault.
    function processDrop(drop, r) {
        if (drop.keys && drop.keys.indexOf("kelvra/item") >= 0)
            dropSelection(drop, r)
        else
            processInternalDrop(drop)
    }

    function processInternalDrop(drop) {
        drop.accepted = !!drop.source && drop.source.kelvraSideTree === true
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
    Connections {
        target: gActions.nextGroupAction
        ignoreUnknownSignals: true
        function onTriggered() { darkPane.selectNext() }
    }
    Connections {
        target: gActions.prevGroupAction
        ignoreUnknownSignals: true
        function onTriggered() { darkPane.selectPrevious() }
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
        boundsBehavior: Flickable.StopAtBounds
        // The tree is often taller than a small window: the bar shows there is more below.
        ScrollBar.vertical: ScrollBar {
            objectName: "sideTreeScrollBar"
            policy: treeview.contentHeight > treeview.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        }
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
            // The full name shows as a tooltip while the row has to cut it short.
            readonly property bool showsFullName: rowMouse.containsMouse && rowName.truncated
            ToolTip.visible: showsFullName
            ToolTip.text: model.name
            ToolTip.delay: 500

            Text {
                id: rowName
                objectName: "rowName"
                anchors { left: arrow.right; right: countBadge.left; verticalCenter: parent.verticalCenter; rightMargin: 4 }
                textFormat: Text.PlainText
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
                id: rowMouse
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                hoverEnabled: true
                drag.target: model.dragable ? rowDrag : null
                onPressed: {
                    rowDrag.x = mouse.x - rowDrag.width / 2
                    rowDrag.y = mouse.y - rowDrag.height / 2
                }
                onReleased: if (rowDrag.Drag.active) rowDrag.Drag.drop()
                drag.onActiveChanged: {
                    if (drag.active) {
                        rowDrag.uuid = model.uuid
                        rowDrag.type = model.type
                        rowDrag.Drag.mimeData = { "kelvra/sidebar": model.uuid }
                    }
                    rowDrag.Drag.active = drag.active
                }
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
            // What a dragged tag row carries; drop targets tell it from item rows.
            Rectangle {
                id: rowDrag
                objectName: "rowDrag"
                readonly property bool kelvraSideTree: true
                property string uuid: ""
                property int type: 0
                width: 80
                height: 20
                radius: 4
                color: darkPane.systemColors.highlight
                opacity: 0.8
                visible: Drag.active
                Drag.dragType: Drag.Automatic
                Drag.supportedActions: Qt.MoveAction
                Drag.keys: ["kelvra/sidebar"]
                Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: model.name; elide: Text.ElideRight; width: parent.width - 6
                       color: darkPane.systemColors.highlightedText; font.pixelSize: 11 }
            }
            DropArea {
                id: dropArea
                anchors.fill: parent
                enabled: model.dropable
                keys: ["kelvra/item", "kelvra/sidebar"]
                onDropped: darkPane.processDrop(drop, treemodel.get(index))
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
