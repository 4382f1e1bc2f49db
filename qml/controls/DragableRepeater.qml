import QtQuick 2.9
import QtQml.Models 2.2
import "../globals"
import "../globals/fontawesome.js" as FontAwesome

// Rows the user can reorder by dragging; the using screen builds each row's
// content in buildDelegateItem(parent, index). Only the shown order changes.
Repeater {
    id: root

    property var backendModel: null
    property bool enableDrag: true
    property string dropMime: ""

    signal scroll(int direction)

    function buildDelegateItem(parent, index) {}

    // The positioner holding the rows lays them out in the order of its
    // children, which a move in the delegate model leaves as it was: once the
    // drag is over, the rows are appended again in their new order, followed by
    // whatever came after them.
    function restack() {
        if (count === 0)
            return
        const holder = itemAt(0).parent
        const rows = []
        for (let i = 0; i < count; ++i)
            rows.push(itemAt(i))
        rows.sort(function (a, b) { return a.visualIndex - b.visualIndex })
        const children = holder.children
        let last = -1
        for (let i = 0; i < children.length; ++i) {
            if (rows.indexOf(children[i]) >= 0)
                last = i
        }
        const following = []
        for (let i = last + 1; i < children.length; ++i)
            following.push(children[i])
        rows.concat(following).forEach(function (item) {
            item.parent = null
            item.parent = holder
        })
    }

    model: DelegateModel {
        id: visualModel
        model: root.backendModel

        delegate: MouseArea {
            id: row
            objectName: "dragRow"
            property int visualIndex: DelegateModel.itemsIndex
            width: root.parent ? root.parent.width : 0
            height: rowContent.height
            drag.target: root.enableDrag ? rowContent : null
            drag.axis: Drag.YAxis
            drag.onActiveChanged: {
                if (!drag.active)
                    Qt.callLater(root.restack)
            }

            Item {
                id: rowContent
                width: row.width
                height: Math.max(placeholder.childrenRect.height, handleIcon.height)
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.verticalCenter: parent.verticalCenter

                Drag.active: row.drag.active
                Drag.source: row
                Drag.hotSpot.x: width / 2
                Drag.hotSpot.y: height / 2
                Drag.keys: [root.dropMime]

                Item {
                    id: placeholder
                    anchors.left: parent.left
                    anchors.right: root.enableDrag ? handleIcon.left : parent.right
                    height: childrenRect.height
                }

                FontImage {
                    id: handleIcon
                    iconText: FontAwesome.tool.bars
                    iconColor: BaseLabel.color
                    opacity: 0.2
                    visible: root.enableDrag
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.verticalCenterOffset: row.width < 360 ? BaseLabel.implicitHeight / 2 : 0
                }

                onYChanged: {
                    if (!row.drag.active)
                        return
                    const inRoot = mapToItem(null, 0, 0)
                    const rootHeight = gRootItem.height
                    if (inRoot.y < 110)
                        root.scroll(1)
                    else if (rootHeight - inRoot.y < 70)
                        root.scroll(0)
                    else
                        root.scroll(-1)
                }

                states: State {
                    when: rowContent.Drag.active
                    ParentChange { target: rowContent; parent: row.parent }
                    AnchorChanges {
                        target: rowContent
                        anchors.horizontalCenter: undefined
                        anchors.verticalCenter: undefined
                    }
                }
            }

            DropArea {
                anchors.fill: parent
                anchors.margins: 5
                keys: [root.dropMime]
                onEntered: visualModel.items.move(drag.source.visualIndex, row.visualIndex)
            }

            Component.onCompleted: root.buildDelegateItem(placeholder, index)
        }
    }
}
