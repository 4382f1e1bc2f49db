import QtQuick 2.9
import QtQuick.Controls 2.3
import "qrc:/qml/components"
import "qrc:/qml/actions/shortcutbuilder.js" as ShortcutBuilder

Page {
    id: sidebar
    objectName: "Sidebar"
    signal showSidebar()
    signal hideSidebar()
    signal showVaultPopup()
    // The program's own tool bar, whose menu the window's tests choose from.
    readonly property alias mainToolBar: mainToolBar
    MainToolBar {
        id: mainToolBar
        anchors.bottom: parent.bottom
        width: parent.width
    }
    // Ctrl+0 to Ctrl+9 choose a vault, as on the program's sidebar.
    function rebuildVaultShortcuts() {
        if (gVaultModel.vaultCount > 1)
            ShortcutBuilder.rebuildVaultShortcuts(sidebar, gVaultModel.vaultCount)
    }
    Component.onCompleted: rebuildVaultShortcuts()
    Connections {
        target: gVaultModel
        function onVaultCountChanged() { sidebar.rebuildVaultShortcuts() }
    }
}
