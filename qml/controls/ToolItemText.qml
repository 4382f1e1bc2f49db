import QtQuick 2.9
import KelvraStyle 1.0

// A tool button that shows a text instead of an icon.
ToolItem {
    id: root

    property bool increaseMargins: false

    showPlainText: true
    implicitHeight: KelvraStyle.style === "Fusion" ? 24 : 44

    Component.onCompleted: {
        if (toolText.implicitWidth > 45)
            increaseMargins = true
    }
}
