import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import KelvraStyle 1.0
import "../controls"
import "../globals"
import "../globals/fontawesome.js" as FontAwesome
import "../actions/menubuilder.js" as MenuBuilder

// The main window's tool bar under the sidebar: new item, lock, password
// generator, settings and, where no menu bar offers them, the menu.
ToolBar {
    id: mainToolBar
    objectName: "mainToolBar"

    // The shell's actions; a test hands in its own.
    property var actions: gActions
    property var menu: null
    readonly property bool menuButtonVisible: !cDeviceInfo.showGlobalMenu
        && (!Platform.windows || KelvraStyle.style !== "Fusion" || cDeviceInfo.mode === "mobile")

    function trigger(name) {
        if (actions && actions[name])
            actions[name].trigger()
    }

    function openMenu() {
        if (menu)
            menu.destroy()
        menu = MenuBuilder.buildMenuForToolbar(mainToolBar)
        menu.popup(menuButton, 0, -menu.height)
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        spacing: 4
        Repeater {
            model: [{ name: "addItemButton", action: "newItemAction", icon: FontAwesome.tool.add, tip: qsTr("Add Item") },
                    { name: "lockButton", action: "lockAction", icon: FontAwesome.tool.lock, tip: "" },
                    { name: "generatorButton", action: "generatePasswordAction", icon: FontAwesome.tool.generate, tip: "" },
                    { name: "settingsButton", action: "settingsAction", icon: FontAwesome.tool.settings, tip: "" }]
            FontButton {
                objectName: modelData.name
                iconText: modelData.icon
                size: 18
                enabled: mainToolBar.actions && mainToolBar.actions[modelData.action]
                         ? mainToolBar.actions[modelData.action].enabled : false
                tooltipText: modelData.tip !== "" ? modelData.tip
                             : (mainToolBar.actions && mainToolBar.actions[modelData.action]
                                ? mainToolBar.actions[modelData.action].text : "")
                onClicked: mainToolBar.trigger(modelData.action)
            }
        }
        Item { Layout.fillWidth: true }
        FontButton {
            id: menuButton
            objectName: "menuButton"
            iconText: FontAwesome.tool.bars
            size: 18
            tooltipText: qsTr("Menu")
            visible: mainToolBar.menuButtonVisible
            onClicked: mainToolBar.openMenu()
        }
    }
}
