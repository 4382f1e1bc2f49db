import QtQuick 2.9
import QtQuick.Controls 2.3
import Kelvra 1.0

// The collapsed sidebar: the active vault's picture and a column of tool
// buttons for the main views and the main actions.
Page {
    id: root
    objectName: "SidebarSmall"

    signal showSidebar()
    signal showVaultPopup()

    function select(type, uuid, title) { gSidebarModel.sidebarItemSelected(type, uuid, "", title) }

    function trigger(name) {
        if (typeof gActions !== "undefined" && gActions[name])
            gActions[name].trigger()
    }

    header: ToolBar {
        height: 48
        Image {
            anchors.centerIn: parent
            width: 30; height: 30
            source: gVaultModel.getVaultIconForUUID(gVaultModel.activeVaultUUID, true)
            MouseArea { anchors.fill: parent; onClicked: root.showVaultPopup() }
        }
    }

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 2
        Repeater {
            model: [{ tip: qsTr("Expand"), glyph: "\u00BB", act: function () { root.showSidebar() } },
                    { tip: qsTr("Home"), glyph: "\u2302",
                      act: function () { root.select(KelvraEnum.SidebarSelection_AllItems, "allitems", qsTr("All items")) } },
                    { tip: qsTr("Favorites"), glyph: "\u2605",
                      act: function () { root.select(KelvraEnum.SidebarSelection_Favorites, "favorites", qsTr("Favorites")) } },
                    { tip: qsTr("Credit Cards"), glyph: "\u25AD",
                      act: function () { root.select(KelvraEnum.SidebarSelection_Categories, "creditcard", qsTr("Credit Card")) } },
                    { tip: qsTr("Identities"), glyph: "\u263A",
                      act: function () { root.select(KelvraEnum.SidebarSelection_Categories, "identity", qsTr("Identity")) } },
                    { tip: qsTr("Add Item"), glyph: "+", act: function () { root.trigger("newItemAction") } },
                    { tip: qsTr("Lock"), glyph: "\u26BF", act: function () { root.trigger("lockAction") } },
                    { tip: qsTr("Generate Password"), glyph: "\u2699", act: function () { root.trigger("generatePasswordAction") } },
                    { tip: qsTr("Settings"), glyph: "\u2630", act: function () { root.trigger("settingsAction") } }]
            ToolButton {
                width: 40; height: 40
                text: modelData.glyph
                ToolTip.visible: hovered
                ToolTip.text: modelData.tip
                onClicked: modelData.act()
            }
        }
    }
}
