import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import "../../controls"
import "../../globals"
import "../../globals/fontawesome.js" as FontAwesome

// The categories the selected items can move to. A category that several
// vaults share is one entry whose uuid joins the members' uuids; it is offered
// only when the items lie in one of those vaults, and then with that vault's uuid.
Popup {
    id: root
    objectName: "changeCategoryPopup"

    property var entries: []
    readonly property alias list: list

    signal categorySelected(string categoryUUID)

    modal: true
    focus: true
    padding: 8
    width: 280
    height: Math.min(420, entries.length * 40 + 60)

    // The uuid of `category` in the one vault that holds every item, or "" when none fits.
    function uuidFor(category, vaults) {
        const uuids = String(category.uuid).split(",")
        if (uuids.length === 1)
            return uuids[0]
        if (vaults.length !== 1)
            return ""
        const members = String(category.vault_uuid || "").split(",")
        const at = members.indexOf(vaults[0])
        return at >= 0 && at < uuids.length ? uuids[at] : ""
    }

    function fill() {
        const vaults = []
        const metas = gMainListModel.getSelectedItemMetas()
        for (let i = 0; i < metas.length; ++i)
            if (vaults.indexOf(metas[i].vault_uuid) < 0)
                vaults.push(metas[i].vault_uuid)
        const found = []
        const categories = gSidebarModel.getCategories()
        for (let c = 0; c < categories.length; ++c) {
            const category = categories[c]
            const uuid = uuidFor(category, vaults)
            if (uuid !== "" && uuid !== "uncategorized")
                found.push({ uuid: uuid, title: category.title, icon: String(category.icon || "") })
        }
        entries = found
    }

    function choose(uuid) {
        close()
        categorySelected(uuid)
    }

    onAboutToShow: fill()

    contentItem: ColumnLayout {
        spacing: 6
        Label {
            id: title
            text: qsTr("Change Category")
            font.bold: true
        }
        ListView {
            id: list
            objectName: "categoryList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: root.entries
            delegate: PlainTextDelegate {
                objectName: "category_" + modelData.uuid
                width: list.width
                text: modelData.title
                icon.source: FontAwesome.categoryIcons[modelData.icon]
                             ? "image://fonticon/" + FontAwesome.categoryIcons[modelData.icon] + ";" + BaseLabel.color : ""
                onClicked: root.choose(modelData.uuid)
            }
        }
    }
}
