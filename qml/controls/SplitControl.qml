import QtQuick 2.9
import QtQuick.Layouts 1.3

// Lays its children out in a row (or column) with a draggable handle between
// visible neighbours; each child's Layout bounds limit its size, and one child
// (the one with fillWidth/fillHeight, else the last visible) takes the rest.
Item {
    id: root

    property int orientation: Qt.Horizontal
    property Component handleDelegate: Rectangle {
        width: 1
        height: 10
        color: Qt.darker(systemColors.window, 1.5)
    }
    property Component handleDelegateFirst: handleDelegate
    property bool resizing: false
    default property alias items: content.data

    readonly property bool horizontal: orientation === Qt.Horizontal
    readonly property SystemPalette systemColors: SystemPalette { colorGroup: SystemPalette.Active }
    readonly property int grabMargin: cDeviceInfo.touchEnabled ? 4 : 2
    property bool layingOut: false
    property bool ready: false
    property var watched: []

    clip: true

    function addItem(item) {
        item.parent = content
        watchItems()
        layoutItems()
    }

    function removeItem(item) {
        item.parent = null
        watchItems()
        layoutItems()
    }

    function splitItems() {
        const list = []
        for (let i = 0; i < content.children.length; ++i)
            list.push(content.children[i])
        return list
    }

    function visibleItems() { return splitItems().filter(function (item) { return item.visible }) }

    function minOf(item) { return horizontal ? item.Layout.minimumWidth : item.Layout.minimumHeight }
    function maxOf(item) { return horizontal ? item.Layout.maximumWidth : item.Layout.maximumHeight }
    function sizeOf(item) { return horizontal ? item.width : item.height }
    function fills(item) { return horizontal ? item.Layout.fillWidth : item.Layout.fillHeight }

    function clampSize(item, size) {
        return Math.max(minOf(item), Math.min(maxOf(item), size))
    }

    function fillIndex(list) {
        for (let i = 0; i < list.length; ++i)
            if (fills(list[i]))
                return i
        return list.length - 1
    }

    function handleExtent(handle) { return handle ? (horizontal ? handle.width : handle.height) : 0 }

    function place(item, pos, size) {
        if (horizontal) {
            item.x = pos
            item.y = 0
            item.width = size
            item.height = root.height
        } else {
            item.y = pos
            item.x = 0
            item.height = size
            item.width = root.width
        }
    }

    function layoutItems() {
        // Items emit their change signals while the control is destroyed.
        if (!root || !root.ready || root.layingOut)
            return
        root.layingOut = true
        const list = visibleItems()
        syncHandles(list.length - 1)
        const filler = fillIndex(list)
        const total = horizontal ? root.width : root.height
        let used = 0
        for (let i = 0; i < list.length; ++i) {
            if (i !== filler)
                used += clampSize(list[i], sizeOf(list[i]))
            if (i < list.length - 1)
                used += handleExtent(handles.itemAt(i))
        }
        let pos = 0
        for (let j = 0; j < list.length; ++j) {
            const size = j === filler ? Math.max(minOf(list[j]), total - used) : clampSize(list[j], sizeOf(list[j]))
            place(list[j], pos, size)
            pos += size
            const handle = handles.itemAt(j)
            if (j < list.length - 1 && handle) {
                handle.offset = pos
                handle.before = j < filler
                handle.target = j < filler ? list[j] : list[j + 1]
                pos += handleExtent(handle)
            }
        }
        root.layingOut = false
    }

    function syncHandles(count) {
        if (handles.model !== Math.max(0, count))
            handles.model = Math.max(0, count)
    }

    function watchItems() {
        const list = splitItems()
        for (let i = 0; i < list.length; ++i) {
            const item = list[i]
            if (root.watched.indexOf(item) >= 0)
                continue
            root.watched.push(item)
            item.visibleChanged.connect(layoutItems)
            item.widthChanged.connect(layoutItems)
            item.heightChanged.connect(layoutItems)
            item.Layout.minimumWidthChanged.connect(layoutItems)
            item.Layout.maximumWidthChanged.connect(layoutItems)
            item.Layout.minimumHeightChanged.connect(layoutItems)
            item.Layout.maximumHeightChanged.connect(layoutItems)
            item.Layout.fillWidthChanged.connect(layoutItems)
            item.Layout.fillHeightChanged.connect(layoutItems)
        }
    }

    onWidthChanged: layoutItems()
    onHeightChanged: layoutItems()
    Component.onCompleted: {
        ready = true
        watchItems()
        layoutItems()
    }

    Item {
        id: content
        anchors.fill: parent
        onChildrenChanged: {
            root.watchItems()
            root.layoutItems()
        }
    }

    Repeater {
        id: handles
        model: 0

        Item {
            id: handle
            property real offset: 0
            property var target: null
            property bool before: true
            readonly property Item delegateItem: loader.item

            x: root.horizontal ? offset : 0
            y: root.horizontal ? 0 : offset
            width: root.horizontal ? (loader.item ? loader.item.width : 1) : root.width
            height: root.horizontal ? root.height : (loader.item ? loader.item.height : 1)
            visible: target !== null && target.visible
            onWidthChanged: root.layoutItems()
            onHeightChanged: root.layoutItems()

            Loader {
                id: loader
                sourceComponent: index === 0 ? root.handleDelegateFirst : root.handleDelegate
                onLoaded: {
                    if (root.horizontal)
                        item.height = Qt.binding(function () { return handle.height })
                    else
                        item.width = Qt.binding(function () { return handle.width })
                }
            }

            MouseArea {
                anchors.fill: parent
                anchors.leftMargin: root.horizontal ? -root.grabMargin : 0
                anchors.rightMargin: root.horizontal ? -root.grabMargin : 0
                anchors.topMargin: root.horizontal ? 0 : -root.grabMargin
                anchors.bottomMargin: root.horizontal ? 0 : -root.grabMargin
                cursorShape: root.horizontal ? Qt.SplitHCursor : Qt.SplitVCursor
                preventStealing: true
                onPressed: root.resizing = true
                onReleased: root.resizing = false
                onCanceled: root.resizing = false
                onPositionChanged: {
                    if (!pressed || !handle.target)
                        return
                    const p = mapToItem(root, mouse.x, mouse.y)
                    const at = root.horizontal ? p.x : p.y
                    const item = handle.target
                    const start = root.horizontal ? item.x : item.y
                    const size = handle.before ? at - start : start + root.sizeOf(item) - at
                    const clamped = root.clampSize(item, size)
                    if (root.horizontal)
                        item.width = clamped
                    else
                        item.height = clamped
                }
            }
        }
    }
}
