import QtQuick 2.9
import QtQuick.Controls 2.3

// The vaults to save into: the open vaults, else the primary vault.
ComboBox {
    id: picker
    objectName: "vaultPicker"
    readonly property string defaultVault: cPreferences.alwaysSaveToVault.length > 0
                                           ? cPreferences.alwaysSaveToVault : "primary"
    property string preferred: defaultVault
    readonly property var vaults: gVaultModel.getAllExistingVault()
    readonly property string vaultUuid: vaults.length > 0 && currentIndex >= 0
                                        ? vaults[currentIndex].vault_uuid : "primary"
    model: vaults.length > 0 ? vaults.map(function(v) { return v.vault_name }) : [qsTr("Primary")]
    Component.onCompleted: {
        for (var i = 0; i < vaults.length; ++i)
            if (vaults[i].vault_uuid === preferred)
                currentIndex = i
    }
}
