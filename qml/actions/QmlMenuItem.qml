import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import KelvraStyle 1.0
import "../globals"

// A Qt Quick menu item showing its action's text and shortcut.
MenuItem {
    id: item

    property bool setDarkHelper: false

    readonly property bool fusion: KelvraStyle.style === "Fusion"
    readonly property string shortcutText: action && action.shortcut ? String(action.shortcut) : ""
    readonly property color labelColor: activeFocus && fusion ? palette.highlightedText : BaseLabel.color

    readonly property var paletteSource: typeof mainWindow !== "undefined" ? mainWindow : null

    // A copy, so that the Windows base colour stays the item's own; taken again on every change
    // of the window's palette, a theme change included.
    function takeWindowPalette() {
        if (paletteSource)
            palette = paletteSource.palette
        if (Platform.windows)
            palette.base = "#ffffff"
    }

    Connections {
        target: item.paletteSource
        ignoreUnknownSignals: true
        function onPaletteChanged() { item.takeWindowPalette() }
    }

    Component.onCompleted: {
        takeWindowPalette()
        if (setDarkHelper && KelvraStyle.style === "Universal")
            background = darkBackground.createObject(item)
    }

    Keys.onReturnPressed: { if (action) action.trigger(); else triggered() }
    Keys.onEnterPressed: { if (action) action.trigger(); else triggered() }

    Component {
        id: darkBackground
        Rectangle {
            implicitHeight: 32
            color: item.highlighted ? "#404040" : (item.enabled ? "#1a1a1a" : "#555555")
        }
    }

    contentItem: RowLayout {
        spacing: 0
        Label {
            id: textLabel
            text: item.action ? item.action.text : (item.subMenu ? item.subMenu.title : "")
            elide: Text.ElideRight
            Layout.fillWidth: true
            Layout.leftMargin: item.checkable ? 20 : 0
            Layout.rightMargin: item.subMenu ? 15 : 0
            opacity: item.enabled ? 1 : 0.5
            font.pointSize: BaseLabel.font.pointSize
            color: item.labelColor
        }
        Label {
            id: shortcutLabel
            text: item.shortcutText
            visible: text !== ""
            horizontalAlignment: Text.AlignRight
            opacity: 0.5
            Layout.rightMargin: item.subMenu ? 30 : 5
            font.pointSize: BaseLabel.font.pointSize - (item.fusion ? 0 : 1)
            color: item.labelColor
        }
    }
}
