import QtQuick 2.9
import QtQuick.Controls 2.3

// A drop-down list of vaults over any model whose get(index) answers a vault
// row; every change of the choice reports that vault's uuid.
ComboBox {
    id: root

    property bool showIcon: true
    property bool showTitle: true
    property bool showSubtitle: true
    property bool showShortcut: true
    readonly property real textWidth: current.textWidth
    readonly property var currentRow: rowAt(currentIndex)

    signal vaultUUIDSelected(string vaultUUID)

    function rowAt(index) {
        if (!model || index < 0 || typeof model.get !== "function")
            return ({})
        return model.get(index) || ({})
    }

    textRole: "vault_name"
    implicitWidth: 240
    onCurrentIndexChanged: vaultUUIDSelected(rowAt(currentIndex).vault_uuid || "")

    contentItem: VaultItem {
        id: current
        margins: 6
        vaultIcon: root.currentRow.vaultImage || ""
        vaultTitle: root.currentRow.vault_name || ""
        vaultShortcut: root.currentRow.vaultShortcut || ""
        showIcon: root.showIcon
        showTitle: root.showTitle
        showSubtitle: false
        showShortcut: root.showShortcut
    }
    delegate: VaultComponent {
        objectName: "vaultChoice_" + index
        width: root.width
        highlighted: root.highlightedIndex === index
        showIcon: root.showIcon
        showTitle: root.showTitle
        showSubtitle: root.showSubtitle
        showShortcut: root.showShortcut
    }
}
