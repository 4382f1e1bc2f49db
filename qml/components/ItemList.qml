import QtQuick 2.9
import QtQuick.Controls 2.3
import KelvraStyle 1.0
import Kelvra 1.0
import "../controls"
import "../globals"

// The item list pane: the rows of the back end's sorted view with icons,
// sections and selection. Selection calls go to the back end; the rows show
// its "selected" role, so the selection follows re-sorted rows.
ListPane {
    id: root

    property var backend
    property bool allowDrag: false
    property bool touchPressed: false
    readonly property bool dragEnabled: allowDrag && !touchPressed
    property int clickIndex: -1
    property var listHeader: null
    property bool multiselection: false
    property bool isHelper: false
    property string modifier: ""
    property int itemHeight: KelvraStyle.style === "Fusion" ? 52 : 60
    property string emptyIcon: ""
    property string emptyText: ""
    readonly property bool atBegining: listView.atYBeginning
    property int indexMove: 0
    property alias currentSelectedItem: listView.currentIndex
    readonly property alias listView: listView
    readonly property alias dragBadge: dragBadge
    readonly property bool totpGroup: gUIState.selectedGroup === KelvraEnum.SidebarSelection_TOTP

    signal auxClicked(int index)
    signal contextActivated(point where)
    signal rootContextActivated(point where)
    signal selectionChanged(int index)
    signal itemActivated(int index)
    signal itemClicked(int index)
    signal removeActivated()
    signal navigateRight(int index)
    signal upPressed()

    function shiftFocusToList() { listView.forceActiveFocus() }

    function getPagesize(view, height) { return Math.max(1, Math.floor(view.height / height)) }

    function getSelectedIndexes() { return backend.getSelectedIndexes() }

    function selectItem(index, focusListview) {
        if (index === -1) {
            backend.deselectAll()
        } else if (modifier === "shift") {
            selectTill(index, false)
        } else if (modifier === "ctrl") {
            backend.toggleSelection(index)
        } else {
            backend.deselectAll()
            backend.selectIndex(index)
        }
        selectionChanged(index)
        if (focusListview && !listView.activeFocus)
            listView.forceActiveFocus()
        if (modifier === "")
            listView.currentIndex = index
    }

    function selectTill(index, moveView) {
        const current = listView.currentIndex
        backend.deselectAll()
        if (moveView)
            listView.positionViewAtIndex(index, ListView.Contain)
        backend.selectTill(Math.min(current, index), Math.max(current, index))
        selectionChanged(index)
    }

    // The menu of a row: a row not yet selected becomes the only one selected, as the menu acts
    // on the selection.
    function openRowMenu(index, selected, area, x, y) {
        const where = area.mapToItem(root, x, y)
        if (root.isHelper) {
            root.selectItem(index, true)
        } else if (!selected) {
            root.backend.deselectAll()
            root.backend.selectIndex(index)
            root.selectionChanged(index)
            listView.forceActiveFocus()
            if (root.modifier === "")
                listView.currentIndex = index
        }
        root.clickIndex = index
        root.indexMove = 0
        root.contextActivated(where)
        if (!root.isHelper)
            root.rootContextActivated(area.mapToItem(gRootItem, x, y))
    }

    function updateVisiblity(searchActive) {
        const hasRows = backend && backend.proxyModel && backend.proxyModel.rowCount() > 0
        if (hasRows) {
            listView.visible = true
            emptyState.visible = false
        } else if (cPrimaryVault.state === KelvraEnum.VaultState_Ready) {
            const info = backend.emptyIndicatorInfo()
            emptyIcon = info.icon || ""
            emptyText = info.text || ""
            listView.visible = false
            emptyState.visible = true
        } else {
            listView.visible = false
            emptyState.visible = false
        }
    }

    function processKeyPress(key, view, height) {
        const count = view.count
        const current = view.currentIndex
        switch (key) {
        case Qt.Key_Home:
            view.currentIndex = 0
            view.positionViewAtBeginning()
            return true
        case Qt.Key_End:
            view.currentIndex = count - 1
            view.positionViewAtEnd()
            return true
        case Qt.Key_PageUp:
            view.currentIndex = Math.max(0, current - getPagesize(view, height))
            view.positionViewAtIndex(view.currentIndex, ListView.Beginning)
            return true
        case Qt.Key_PageDown:
            view.currentIndex = Math.min(count - 1, current + getPagesize(view, height))
            view.positionViewAtIndex(view.currentIndex, ListView.Beginning)
            return true
        case Qt.Key_Down:
            if (modifier === "shift") {
                indexMove += 1
                if (current + indexMove < count)
                    selectTill(current + indexMove, true)
                else
                    indexMove -= 1
            } else {
                if (indexMove > 0)
                    selectItem(current + indexMove, false)
                indexMove = 0
                if (backend.getSelectedIndexes().length === 0 && count > 0)
                    selectItem(0, false)
                else if (view.currentIndex < count - 1)
                    view.currentIndex = view.currentIndex + 1
                else
                    selectItem(count - 1, false)
            }
            return true
        case Qt.Key_Up:
            if (modifier === "shift") {
                indexMove -= 1
                if (current + indexMove >= 0)
                    selectTill(current + indexMove, true)
                else
                    indexMove += 1
            } else {
                if (indexMove < 0)
                    selectItem(current + indexMove, false)
                indexMove = 0
                if (view.currentIndex > 0)
                    view.currentIndex = view.currentIndex - 1
                else
                    upPressed()
            }
            return true
        case Qt.Key_Menu:
            if (!isHelper && view.currentItem)
                contextActivated(view.currentItem.mapToItem(root, 0, 0))
            return true
        case Qt.Key_Backspace:
        case Qt.Key_Delete:
            removeActivated()
            return true
        case Qt.Key_Right:
            // Taken here for Ctrl+Right too: the list sees the key before the pane.
            modifier = ""
            if (current >= 0)
                navigateRight(current)
            return true
        }
        return false
    }

    Keys.onPressed: {
        if (event.key === Qt.Key_Shift)
            modifier = "shift"
        else if (event.key === Qt.Key_Control)
            modifier = "ctrl"
        else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            itemActivated(listView.currentIndex)
            event.accepted = true
        } else if (event.key === Qt.Key_Right) {
            event.accepted = processKeyPress(event.key, listView, itemHeight)
        }
    }
    Keys.onReleased: {
        if (event.key === Qt.Key_Shift || event.key === Qt.Key_Control || !multiselection)
            modifier = ""
    }
    onActiveFocusChanged: if (!activeFocus) { modifier = ""; indexMove = 0 }
    // A window hidden while Shift or Ctrl was down never sees the key's release.
    Connections {
        target: gUIState
        function onMainVisibleChanged() { root.modifier = ""; root.indexMove = 0 }
    }
    // The empty-state picture has a variant per theme.
    KelvraStyle.onThemeChanged: updateVisiblity(false)

    Connections {
        target: root.backend
        ignoreUnknownSignals: true
        function onReloadEmptyIndicator(searchActive) { root.updateVisiblity(searchActive) }
        function onLoadingChanged() { root.updateVisiblity(false) }
        function onSelectedIndexChanged(index) {
            if (gUIState.locked)
                return
            if (index >= 0 && index < listView.count) {
                listView.positionViewAtIndex(index, ListView.Contain)
                listView.currentIndex = index
            }
        }
    }
    Connections {
        target: root.backend ? root.backend.proxyModel : null
        ignoreUnknownSignals: true
        function onRowsInserted() { root.updateVisiblity(false) }
        function onModelReset() { root.updateVisiblity(false) }
    }
    Component.onCompleted: updateVisiblity(false)

    // The badge a drag carries: the number of selected rows. Drop targets of
    // this program recognise it as `drag.source` and take the selection, not
    // the payload.
    Rectangle {
        id: dragBadge
        objectName: "itemDragBadge"
        readonly property bool kelvraItemList: true
        property int dragged: 0
        width: 20; height: 20; radius: 10
        color: Theme.errorColor
        visible: Drag.active
        Drag.dragType: Drag.Automatic
        Drag.supportedActions: Qt.MoveAction | Qt.CopyAction
        Drag.mimeData: ({ "kelvra/item": "" })
        Drag.keys: ["kelvra/item"]
        Text { anchors.centerIn: parent; color: "white"; text: dragBadge.dragged; font.pixelSize: 11 }
    }

    ListView {
        id: listView
        objectName: "itemListView"
        anchors.fill: parent
        model: root.backend ? root.backend.proxyModel : null
        header: root.listHeader
        clip: true
        focus: true
        keyNavigationEnabled: false
        highlightMoveVelocity: 1500
        currentIndex: 0
        section.property: "section"
        section.criteria: ViewSection.FullString
        section.delegate: Rectangle {
            width: listView.width
            height: sectionText.implicitHeight + (KelvraStyle.style === "Fusion" ? 4 : 16)
            color: KelvraStyle.style === "Fusion" ? root.systemColors.window : "transparent"
            Rectangle { width: parent.width; height: 1; color: root.systemColors.mid; anchors.top: parent.top }
            Text {
                id: sectionText
                anchors.verticalCenter: parent.verticalCenter
                x: 12
                width: parent.width - 24
                text: section
                font.bold: true
                elide: Text.ElideRight
                color: root.systemColors.text
            }
            Rectangle { width: parent.width; height: 1; color: root.systemColors.mid; anchors.bottom: parent.bottom }
        }
        Keys.onPressed: event.accepted = root.processKeyPress(event.key, listView, root.itemHeight)
        onCurrentIndexChanged: if (root.modifier !== "ctrl" && activeFocus) root.selectItem(currentIndex, false)

        delegate: Rectangle {
            id: row
            objectName: "itemRow_" + index
            width: listView.width
            height: root.itemHeight
            color: model.selected ? root.systemColors.highlight : (mouse.containsMouse ? root.systemColors.alternateBase : "transparent")
            readonly property color content: model.selected ? root.systemColors.highlightedText : root.systemColors.text
            readonly property bool showFavicon: cSecurePreferences.useFavIcon
                                                && model.faviconurl !== "" && favicon.status === Image.Ready

            Image {
                id: favicon
                x: 12; width: 32; height: 32
                anchors.verticalCenter: parent.verticalCenter
                source: cSecurePreferences.useFavIcon ? model.faviconurl : ""
                visible: row.showFavicon
                asynchronous: true
            }
            Image {
                x: 12; width: 32; height: 32
                anchors.verticalCenter: parent.verticalCenter
                source: row.showFavicon ? "" : model.iconName
                visible: !row.showFavicon
                asynchronous: true
            }
            Column {
                x: 56
                width: parent.width - 68
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    id: titleText
                    objectName: "itemTitle"
                    width: parent.width
                    textFormat: Text.PlainText
                    text: model.title
                    elide: Text.ElideRight
                    font.weight: Font.Medium
                    color: row.content
                }
                Text {
                    objectName: "itemSubtitle"
                    width: parent.width
                    // A note's subtitle is its first line: hidden like the note itself.
                    textFormat: Text.PlainText
                    text: model.category === "note" && cSecurePreferences.hideSensitive
                          ? "\u2022\u2022\u2022\u2022\u2022\u2022" : model.subtitle
                    elide: Text.ElideRight
                    color: row.content
                    // A one-time code reads as large as the title.
                    font.pointSize: root.totpGroup ? titleText.font.pointSize : titleText.font.pointSize - 1
                    visible: cPreferences.showSubtitle && model.subtitle !== ""
                }
            }
            MouseArea {
                id: mouse
                anchors.fill: parent
                hoverEnabled: true
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                drag.target: root.dragEnabled ? dragBadge : null
                onPressed: {
                    // Qt makes mouse events of a touch; those never start a drag.
                    root.touchPressed = mouse.source !== Qt.MouseEventNotSynthesized
                    if (root.touchPressed)
                        return
                    const p = mapToItem(root, mouse.x, mouse.y)
                    dragBadge.x = p.x - 20
                    dragBadge.y = p.y - 20
                }
                // Touch has no right button: holding a row opens its menu in the touch theme.
                onPressAndHold: {
                    if (root.touchPressed && cPreferences.appTheme === 1)
                        root.openRowMenu(index, model.selected, row, mouse.x, mouse.y)
                }
                onReleased: if (dragBadge.Drag.active) dragBadge.Drag.drop()
                drag.onActiveChanged: {
                    if (!drag.active)
                        return
                    const metas = root.backend.getSelectedItemMetas()
                    if (metas.length === 0) {
                        dragBadge.Drag.cancel()
                        return
                    }
                    dragBadge.dragged = metas.length
                    dragBadge.Drag.mimeData = { "kelvra/item": JSON.stringify(metas) }
                    dragBadge.Drag.active = true
                }
                onClicked: {
                    if (mouse.button === Qt.RightButton) {
                        root.openRowMenu(index, model.selected, row, mouse.x, mouse.y)
                        return
                    }
                    root.selectItem(index, true)
                    root.clickIndex = index
                    root.indexMove = 0
                    root.itemClicked(index)
                }
                onDoubleClicked: {
                    const wasClicked = root.clickIndex === index
                    root.selectItem(index, true)
                    if (wasClicked)
                        root.itemActivated(index)
                }
            }
        }
    }

    Column {
        id: emptyState
        objectName: "emptyState"
        anchors.centerIn: parent
        width: parent.width - 40
        spacing: 12
        visible: false
        readonly property bool loading: root.backend ? root.backend.loading === true : false
        Image {
            objectName: "emptyPicture"
            anchors.horizontalCenter: parent.horizontalCenter
            readonly property int side: gSidebarModel.selectedType === KelvraEnum.SidebarSelection_Audit ? 80 : 200
            width: side; height: side
            fillMode: Image.PreserveAspectFit
            source: root.emptyIcon
            visible: !emptyState.loading && root.emptyIcon !== ""
        }
        Text {
            objectName: "emptyText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            color: root.systemColors.text
            text: emptyState.loading ? qsTr("Loading…") : root.emptyText
        }
    }
}
