import QtQuick 2.9
import QtQuick.Controls 2.3
import Kelvra 1.0
import KelvraStyle 1.0
import "../globals"

// A flat tool button showing an icon or, with showPlainText, a text.
ToolButton {
    id: root

    property bool themed: true
    property bool showThemeRect: false
    property string iconText: ""
    property color iconColor: BaseLabel.color
    property int iconSize: Platform.mac ? 17 : 18
    property bool isHelper: false
    property bool showPlainText: false
    property bool flatButton: parent !== null && parent.flatbuttons === true
    property bool showOnLocked: false
    property bool oldIcon: false
    property string tooltipText: ""
    property alias toolText: textLabel

    readonly property bool fusion: KelvraStyle.style === "Fusion"
    readonly property string iconName: Platform.mac && !flatButton && !oldIcon ? "mac/" + iconText : iconText

    focusPolicy: Qt.NoFocus
    opacity: pressed ? 0.7 : 1
    hoverEnabled: tooltipText !== ""

    ToolTip.delay: 500
    ToolTip.timeout: 2000
    ToolTip.visible: hoverEnabled && hovered && tooltipText !== ""
    ToolTip.text: tooltipText

    onHoveredChanged: {
        if (ToolTip.toolTip.visible)
            ToolTip.toolTip.visible = false
        showThemeRect = hovered
    }
    onClicked: {
        ToolTip.toolTip.visible = false
        showThemeRect = false
    }

    Component.onCompleted: {
        const ready = cPrimaryVault.state === KelvraEnum.VaultState_Ready
        if ((ready && themed) || showOnLocked)
            return
        if (fusion) {
            root.width = 40
            root.height = 40
        } else {
            root.height = 44
        }
    }

    Connections {
        target: gPageStack
        function onDepthChanged() {
            if (gPageStack.depth === 2) {
                root.showThemeRect = false
                root.ToolTip.toolTip.visible = false
            }
        }
    }

    contentItem: Item {
        implicitWidth: root.showPlainText ? textFrame.width : root.iconSize
        implicitHeight: root.showPlainText ? textFrame.height : root.iconSize

        Image {
            anchors.centerIn: parent
            visible: !root.showPlainText
            source: !root.showPlainText && root.iconText !== ""
                    ? "image://fonticon/" + root.iconName + ";" + root.iconColor : ""
            sourceSize.width: root.iconSize
            sourceSize.height: root.iconSize
            width: root.iconSize
            height: root.iconSize
        }

        Rectangle {
            id: textFrame
            anchors.centerIn: parent
            visible: root.showPlainText
            width: textLabel.implicitWidth + 18
            height: 24
            radius: 4
            color: "transparent"
            border.color: root.fusion ? textLabel.color : "transparent"
            border.width: root.activeFocus ? 2 : 1

            Label {
                id: textLabel
                anchors.centerIn: parent
                text: root.showPlainText ? root.iconText : ""
                font.bold: !Platform.mac
                opacity: root.enabled ? 0.75 : 0.3
                color: root.iconColor
            }
        }
    }

    background: Rectangle {
        implicitHeight: 44
        implicitWidth: root.showPlainText ? textLabel.paintedWidth + 16 : 54
        visible: (root.flatButton || !Platform.mac)
                 && (root.down || (root.enabled && root.checked) || root.showThemeRect)
        color: Qt.darker("#33333333", root.checked || root.hovered ? 1.5 : 1)
        opacity: root.enabled ? 1 : 0.3
    }
}
