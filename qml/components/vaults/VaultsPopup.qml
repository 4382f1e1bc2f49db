import QtQuick 2.9
import QtQuick.Controls 2.3
import KelvraStyle 1.0
import "../../globals"

// The vault switcher: the vaults, "All Vaults" first when there are several;
// the chosen row becomes the active vault and the remembered last vault.
Popup {
    id: root
    objectName: "VaultsPopup"

    property bool isHelper: false
    property int menuPadding: KelvraStyle.style === "Fusion" ? 12 : 0
    // The count property, not rowCount(): the pop-up is made before the first unlock lists the vaults.
    readonly property bool single: gVaultModel.vaultCount === 1
    readonly property var rows: single ? gVaultModel : gVaultModel.proxyModel
    readonly property alias list: list
    signal addVaultClicked()

    padding: menuPadding
    height: Math.min(48 * (gVaultModel.vaultCount + (single ? 1 : 2) - (isHelper ? 1 : 0)) + 2 * padding,
                     parent ? parent.height / 2 : 480)
    width: 280
    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200 } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 100 } }

    function uuidAt(index) {
        return single || !gVaultModel.proxyModel ? gVaultModel.getVaultUUIDForIndex(index)
                                                 : gVaultModel.proxyModel.getVaultUUIDForIndex(index)
    }

    function activeIndex() {
        return single ? 0 : gVaultModel.proxyModel.getIndexForVaultUUID(gVaultModel.activeVaultUUID)
    }

    onOpened: {
        gUIState.activePopup = root
        list.currentIndex = activeIndex()
        list.forceActiveFocus()
    }
    onClosed: if (gUIState.activePopup === root) gUIState.activePopup = null

    contentItem: Column {
        ListView {
            id: list
            objectName: "vaultList"
            width: parent.width
            height: root.availableHeight - (footer.visible ? footer.height : 0)
            clip: true
            model: root.rows
            onCurrentIndexChanged: {
                if (!root.opened || currentIndex < 0)
                    return
                const uuid = root.uuidAt(currentIndex)
                gVaultModel.setActiveVaultUUID(uuid)
                if (uuid !== "")
                    cPreferences.lastUsedVault = uuid
            }
            delegate: ItemDelegate {
                objectName: "vaultRow_" + index
                width: list.width
                height: 48
                highlighted: hovered
                readonly property string uuid: root.uuidAt(index)
                readonly property alias syncState: sync
                VaultSyncState { id: sync }
                // Each showing asks every row's sync state afresh.
                Connections {
                    target: root
                    function onAboutToShow() {
                        sync.vaultUUID = uuid
                        sync.refresh()
                    }
                }
                Component.onCompleted: {
                    sync.vaultUUID = uuid
                    sync.refresh()
                }
                contentItem: Row {
                    spacing: 8
                    VaultIcon {
                        vaultImageSource: model.vaultImage
                        syncState: sync.state
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Label { textFormat: Text.PlainText; text: model.vault_name; anchors.verticalCenter: parent.verticalCenter; width: 150; elide: Text.ElideRight }
                    VaultCloudIcon {
                        objectName: "vaultCloud"
                        visible: uuid !== "all"
                        remoteId: sync.remoteId
                        iconColor: BaseLabel.color
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Label { text: index < 10 ? (model.vaultShortcut || "") : ""; anchors.verticalCenter: parent.verticalCenter }
                }
                onClicked: {
                    list.currentIndex = index
                    root.close()
                }
            }
        }
        ItemDelegate {
            id: footer
            objectName: "createVault"
            visible: !root.isHelper
            width: parent.width
            height: 48
            text: "+  " + qsTr("Create New")
            onClicked: {
                root.addVaultClicked()
                root.close()
            }
        }
    }
}
