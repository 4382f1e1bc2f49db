import QtQuick 2.9
import KelvraStyle 1.0
import Kelvra 1.0
import "."

// The state every screen of the main window shares (one instance, gUIState).
QtObject {
    id: state

    property var activeMenu: null
    property var activePopup: null
    property bool actionRunning: false
    property bool locked: false
    property bool settingWindowVisible: false
    property bool mainVisible: false
    property bool itemVisible: false
    property bool detailVisible: false
    property bool editVisible: false
    // The back end objects below are published by later screens; until then the
    // values stay at their defaults instead of producing binding errors.
    property bool isHelperActive: cPreferences.isHelperActive
    property bool aboutVisible: false
    property bool itemSelected: false
    property bool multiSelected: false
    property bool sigleItemActive: (mainVisible || detailVisible) && itemVisible && !multiSelected
    property bool multiItemActive: mainVisible && multiSelected
    property int selectedGroup: KelvraEnum.SidebarSelection_AllItems
    property bool singleItemEditable: sigleItemActive && selectedGroup !== KelvraEnum.SidebarSelection_Archived
                                      && selectedGroup !== KelvraEnum.SidebarSelection_Trash
    property string selectedVault: gVaultModel.activeVaultUUID
    property bool multipleVaults: gVaultModel.vaultCount > 1
    property bool hasMenubar: cDeviceInfo.mode !== "mobile"
                              && KelvraStyle.style === "Fusion" && Platform.windows
    property bool welcomeVisible: false
    property bool creatingNewVault: false
    property bool disableSyncAction: false

    function hideMenuAndPopups() {
        if (activeMenu)
            activeMenu.closeMenu()
        if (activePopup)
            activePopup.close()
    }

    onLockedChanged: hideMenuAndPopups()
}
