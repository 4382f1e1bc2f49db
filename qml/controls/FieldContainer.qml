import QtQuick 2.9
import "../globals"

// A label beside (or above) a value.
MouseArea {
    id: root

    property bool hoverable: false
    property bool clickEnabled: false
    property int spacing: 10
    property int valueHorizontalOffset: 0
    property bool isHelper: false
    property bool sidebyside: !isHelper && (cDeviceInfo.mode === "desktop" || width >= 360)
    property int labelMinHeight: BaseLabel.height
    property bool forceSidebyside: false
    property bool setDefaultLabelWidth: false
    property alias labelItem: labelPart.children
    property alias valueItem: valuePart.children
    property alias background: backgroundPart.children

    readonly property bool besides: sidebyside || forceSidebyside

    enabled: hoverable || clickEnabled
    hoverEnabled: hoverable
    propagateComposedEvents: true
    preventStealing: false
    implicitHeight: besides ? Math.max(labelPart.height, valuePart.height) + 2 : labelPart.height + valuePart.height
    width: parent ? parent.width : implicitWidth
    height: implicitHeight

    onClicked: mouse.accepted = false
    onPressed: mouse.accepted = false
    onReleased: mouse.accepted = false
    onEntered: {
        if (typeof onHovered === "function")
            onHovered()
    }
    onExited: {
        if (typeof hoverRemoved === "function")
            hoverRemoved()
    }

    Item {
        id: backgroundPart
        anchors.fill: parent
    }

    Item {
        id: labelPart
        x: root.besides ? 0 : 10
        width: root.besides ? (root.setDefaultLabelWidth && children.length > 0
                                ? children[children.length - 1].width
                                : (root.parent ? root.parent.width : root.width) / 3)
                            : root.width - 10
        height: Math.max(childrenRect.height, root.labelMinHeight)
    }

    Item {
        id: valuePart
        x: root.besides ? labelPart.width + (root.valueHorizontalOffset !== 0 ? -root.valueHorizontalOffset : root.spacing)
                        : 10
        y: root.besides ? labelPart.y : labelPart.height
        width: root.besides ? root.width - x : root.width - 10
        height: childrenRect.height
    }
}
