import QtQuick 2.9
import QtQuick.Controls 2.3
import KelvraStyle 1.0

// A pane without padding; in the Fusion style on the palette's base colour.
Pane {
    id: root
    padding: 0
    readonly property SystemPalette systemColors: SystemPalette { colorGroup: SystemPalette.Active }

    Component.onCompleted: {
        if (KelvraStyle.style === "Fusion")
            background = fusionBackground.createObject(root)
    }

    Component {
        id: fusionBackground
        Rectangle { color: root.systemColors.base }
    }
}
