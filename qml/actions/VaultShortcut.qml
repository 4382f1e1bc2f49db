import QtQuick 2.9

// Ctrl+<index> selects the vault at that row of the vault list.
Shortcut {
    property int vaultIndex: 0

    sequence: "Ctrl+" + vaultIndex
    context: Qt.ApplicationShortcut
    enabled: gUIState.mainVisible
    onActivated: gVaultModel.setActiveVaultUUID(gVaultModel.proxyModel.getVaultUUIDForIndex(vaultIndex))
}
