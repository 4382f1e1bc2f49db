import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3

// Moves or copies the selected items to another vault. It closes on the
// outcome of its own command, and a refusal stays visible.
Popup {
    id: root
    objectName: "AddToVaultPopup"

    property bool moved: false
    property bool copied: false
    property string vaultUuid: ""
    property int selectedItemsCount: 0
    property string message: ""
    property string failure: ""
    readonly property alias picker: picker

    signal moveToVault(string vaultUUID)
    signal copyToVault(string vaultUUID)
    signal finished(string text)

    modal: true
    padding: 16
    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200 } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 100 } }

    function fillTargets() {
        targets.clear()
        const vaults = gVaultModel.getAllExistingVault()
        let chosen = 0
        for (let i = 0; i < vaults.length; ++i) {
            const v = vaults[i]
            if (v.vault_uuid === gVaultModel.activeVaultUUID)
                continue
            if (v.vault_uuid === cPreferences.alwaysSaveToVault)
                chosen = targets.count
            targets.append({ vaultImage: v.vaultImage || "", vaultImageSmall: v.vaultImageSmall || "",
                             vaultShortcut: v.vaultShortcut || "", vault_name: v.vault_name || "",
                             vault_uuid: v.vault_uuid })
        }
        picker.currentIndex = targets.count > 0 ? chosen : -1
    }

    function start(move) {
        if (picker.currentIndex < 0)
            return
        vaultUuid = targets.get(picker.currentIndex).vault_uuid
        failure = ""
        moved = move
        copied = !move
        message = move ? qsTr("Moving items to vault") : qsTr("Copying items to vault")
        if (move) {
            moveToVault(vaultUuid)
            gMainListModel.moveSelectedItemsToVault(vaultUuid)
        } else {
            copyToVault(vaultUuid)
            gMainListModel.copySelectedItemsToVault(vaultUuid)
        }
    }

    function doneText() {
        const name = gVaultModel.getVaultNameForUUID(vaultUuid)
        if (moved)
            return selectedItemsCount === 1 ? qsTr("1 item moved to vault %1").arg(name)
                                            : qsTr("%1 items moved to vault %2").arg(selectedItemsCount).arg(name)
        return selectedItemsCount === 1 ? qsTr("1 item copied to vault %1").arg(name)
                                        : qsTr("%1 items copied to vault %2").arg(selectedItemsCount).arg(name)
    }

    onAboutToShow: {
        moved = false
        copied = false
        message = ""
        failure = ""
        fillTargets()
    }

    Connections {
        target: gMainListModel
        function onActionFinished(action, success) {
            const mine = (root.moved && action === "move_items_to_vault") || (root.copied && action === "copy_items_to_vault")
            if (!mine)
                return
            if (!success) {
                root.failure = root.moved ? qsTr("The items could not be moved.") : qsTr("The items could not be copied.")
                root.message = ""
                root.moved = false
                root.copied = false
                return
            }
            const text = root.doneText()
            root.vaultUuid = ""
            root.moved = false
            root.copied = false
            root.message = ""
            root.close()
            root.finished(text)
            gPageStack.showMainToast(text)
        }
    }

    ListModel { id: targets }

    contentItem: ColumnLayout {
        spacing: 10
        Label { text: qsTr("Add to Vault"); font.bold: true }
        Label { text: qsTr("Select Vault:") }
        VaultPicker {
            id: picker
            objectName: "vaultPicker"
            Layout.preferredWidth: 260
            model: targets
            showShortcut: false
        }
        RowLayout {
            visible: !root.moved && !root.copied
            Button { objectName: "moveButton"; text: qsTr("Move"); onClicked: root.start(true) }
            Button { objectName: "copyButton"; text: qsTr("Copy"); onClicked: root.start(false) }
            Button { text: qsTr("Cancel"); flat: true; onClicked: root.close() }
        }
        RowLayout {
            visible: root.moved || root.copied
            BusyIndicator { running: parent.visible; implicitWidth: 24; implicitHeight: 24 }
            Label { text: root.message }
        }
        Label {
            objectName: "addToVaultFailure"
            visible: root.failure !== ""
            text: root.failure
            color: "#FF3B2F"
        }
    }
}
