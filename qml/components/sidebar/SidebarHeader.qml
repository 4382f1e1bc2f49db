import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import "../../controls"
import "../vaults"

// The collapsed sidebar's header: the active vault's picture, which opens
// the vault switcher, and the cloud of its sync remote.
TopToolBar {
    id: root
    objectName: "sidebarHeader"

    signal showVaultPopup()

    property string vaultImage: ""
    readonly property alias syncState: sync
    readonly property alias vaultIcon: vaultIcon

    function refreshVault() {
        vaultImage = gVaultModel.getVaultIconForUUID(gVaultModel.activeVaultUUID, true)
        sync.refresh()
    }

    Component.onCompleted: refreshVault()
    Connections {
        target: gVaultModel
        ignoreUnknownSignals: true
        function onActiveVaultUUIDChanged() { root.refreshVault() }
        function onModelRefreshDone() { root.refreshVault() }
        function onVaultCountChanged() { root.refreshVault() }
    }

    VaultSyncState {
        id: sync
        vaultUUID: gVaultModel.activeVaultUUID
    }

    RowLayout {
        anchors.centerIn: parent
        spacing: 2
        VaultIcon {
            id: vaultIcon
            objectName: "headerVaultIcon"
            vaultImageSource: root.vaultImage
            syncState: sync.state
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.showVaultPopup()
            }
        }
        VaultCloudIcon {
            objectName: "headerSyncIcon"
            remoteId: sync.remoteId
            iconColor: root.systemColors.text
            Layout.alignment: Qt.AlignBottom
        }
    }
}
