import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0
import "../../actions/menubuilder.js" as MenuBuilder

// The collapsed sidebar: the active vault's picture and a column of tool
// buttons, the main views at the top and the main actions at the foot.
Page {
    id: root
    objectName: "SidebarSmall"

    signal showSidebar()
    signal showVaultPopup()

    readonly property alias sidebarHeader: sidebarHeader
    property var menu: null
    // The tool-bar menu; a test hands in its own.
    property var buildToolbarMenu: function (parent) { return MenuBuilder.buildMenuForToolbar(parent) }

    function select(type, uuid, title) { gSidebarModel.sidebarItemSelected(type, uuid, "", title) }

    // The upper buttons by name; a list model would drop functions of its rows.
    readonly property var views: ({
        expand: function () { root.showSidebar() },
        home: function () { root.select(KelvraEnum.SidebarSelection_AllItems, "allitems", qsTr("All items")) },
        favorites: function () { root.select(KelvraEnum.SidebarSelection_Favorites, "favorites", qsTr("Favorites")) },
        creditCards: function () { root.select(KelvraEnum.SidebarSelection_Categories, "creditcard", qsTr("Credit Card")) },
        identities: function () { root.select(KelvraEnum.SidebarSelection_Categories, "identity", qsTr("Identity")) }
    })

    function trigger(name) {
        if (gActions[name])
            gActions[name].trigger()
    }

    function openMenu() {
        if (menu)
            menu.destroy()
        menu = buildToolbarMenu(root)
        if (menu)
            menu.popup(moreButton, moreButton.width, 0)
    }

    header: SidebarHeader {
        id: sidebarHeader
        onShowVaultPopup: root.showVaultPopup()
    }

    component SmallButton: ToolButton {
        property string tip: ""
        Layout.preferredWidth: 40
        Layout.preferredHeight: 40
        Layout.alignment: Qt.AlignHCenter
        ToolTip.visible: hovered
        ToolTip.text: tip
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 4
        anchors.bottomMargin: 4
        spacing: 2
        Repeater {
            model: [{ name: "expand", tip: qsTr("Expand"), glyph: "\u00BB" },
                    { name: "home", tip: qsTr("Home"), glyph: "\u2302" },
                    { name: "favorites", tip: qsTr("Favorites"), glyph: "\u2605" },
                    { name: "creditCards", tip: qsTr("Credit Cards"), glyph: "\u25AD" },
                    { name: "identities", tip: qsTr("Identities"), glyph: "\u263A" }]
            SmallButton {
                objectName: "small_" + modelData.name
                text: modelData.glyph
                tip: modelData.tip
                onClicked: root.views[modelData.name]()
            }
        }
        Item {
            objectName: "smallSpacer"
            Layout.fillHeight: true
        }
        Repeater {
            model: [{ name: "addItem", tip: qsTr("Add Item"), glyph: "+", action: "newItemAction" },
                    { name: "lock", tip: qsTr("Lock"), glyph: "\u26BF", action: "lockAction" },
                    { name: "generator", tip: qsTr("Generate Password"), glyph: "\u2699", action: "generatePasswordAction" },
                    { name: "settings", tip: qsTr("Settings"), glyph: "\u2630", action: "settingsAction" }]
            SmallButton {
                objectName: "small_" + modelData.name
                text: modelData.glyph
                tip: modelData.tip
                onClicked: root.trigger(modelData.action)
            }
        }
        SmallButton {
            id: moreButton
            objectName: "small_more"
            text: "\u22EF"
            onClicked: root.openMenu()
        }
    }
}
