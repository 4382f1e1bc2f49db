import QtQuick 2.9
import QtQuick.Controls 2.3
import "qrc:/qml/actions"

// The item actions that the list's menu offers, each switched on or off by the
// test itself; their triggers reach the list as the program's actions do.
QtObject {
    readonly property string standsFor: "gActions"
    readonly property var standInOnly: ["setEnabled"]
    property DelayedAction editAction: DelayedAction { objectName: "editAction"; text: "Edit" }
    property DelayedAction duplicateAction: DelayedAction { objectName: "duplicateAction"; text: "Duplicate" }
    property DelayedAction favoriteAction: DelayedAction { objectName: "favoriteAction"; text: "Add to Favorite" }
    property DelayedAction deleteAction: DelayedAction { objectName: "deleteAction"; text: "Move to Trash" }
    property Action archiveAction: Action { objectName: "archiveAction"; text: "Archive" }
    property DelayedAction addTagAction: DelayedAction { objectName: "addTagAction"; text: "Add Tags" }
    property DelayedAction changeCategoryAction: DelayedAction { objectName: "changeCategoryAction"; text: "Change Category" }
    property DelayedAction addToVaultAction: DelayedAction { objectName: "addToVaultAction"; text: "Add to Vault" }
    property Action selectAllAction: Action { objectName: "selectAllAction"; text: "Select All" }
    property Action nextGroupAction: Action { objectName: "nextGroupAction"; text: "Next Group" }
    property Action prevGroupAction: Action { objectName: "prevGroupAction"; text: "Previous Group" }

    function setEnabled(names) {
        const all = [editAction, duplicateAction, favoriteAction, deleteAction, archiveAction, addTagAction,
                     changeCategoryAction, addToVaultAction]
        for (let i = 0; i < all.length; ++i)
            all[i].enabled = names === undefined || names.indexOf(all[i].objectName) >= 0
    }
}
