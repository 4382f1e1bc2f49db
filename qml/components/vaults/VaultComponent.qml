import QtQuick 2.9
import QtQuick.Controls 2.3

// One row of the vault drop-down list.
ItemDelegate {
    id: root

    property bool showIcon: true
    property bool showTitle: true
    property bool showSubtitle: true
    property bool showShortcut: true

    height: row.implicitHeight + 10
    contentItem: VaultItem {
        id: row
        vaultShortcut: model.vaultShortcut || ""
        vaultTitle: model.vault_name || ""
        vaultIcon: model.vaultImage || ""
        showIcon: root.showIcon
        showTitle: root.showTitle
        showSubtitle: root.showSubtitle
        showShortcut: root.showShortcut
    }
}
