import QtQuick 2.9
import "../globals"

// A thin line in the value column of a field list.
FieldContainer {
    id: root
    valueItem: Rectangle {
        width: root.valueItemWidth
        height: 1
        color: BaseLabel.color
        opacity: 0.1
    }
    readonly property real valueItemWidth: sidebyside || forceSidebyside ? width - width / 3 - spacing : width - 10
}
