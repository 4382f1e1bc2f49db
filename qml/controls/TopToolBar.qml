import QtQuick 2.9
import QtQuick.Controls 2.3
import KelvraStyle 1.0
import "../globals"

// The tool bar background at the top of a page.
ToolBar {
    id: root

    property bool isHelper: false
    property color bgColor: KelvraStyle.style === "Fusion" ? systemColors.midlight : systemColors.base
    property color bgSeparatorColor: systemColors.mid
    property bool forceBackground: false
    property bool separatorVisible: true

    readonly property SystemPalette systemColors: SystemPalette { colorGroup: SystemPalette.Active }

    function setColors() {
        bgColor = KelvraStyle.style === "Fusion" ? systemColors.midlight : systemColors.base
        bgSeparatorColor = systemColors.mid
    }

    KelvraStyle.onThemeChanged: setColors()

    Component.onCompleted: {
        height = 44
        if (!Platform.mac)
            background = backgroundComponent.createObject(root)
    }

    Component {
        id: backgroundComponent
        Rectangle {
            color: root.bgColor
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 1
                color: root.bgSeparatorColor
                opacity: KelvraStyle.theme === "dark" ? 0.6 : 1
                visible: root.separatorVisible
            }
        }
    }
}
