import QtQuick 2.9
import QtQuick.Controls 2.3
import QtTest 1.2
import Kelvra 1.0
import KelvraStyle 1.0
import "qrc:/qml/globals"
import "qrc:/qml/actions"

TestCase {
    id: testCase
    visible: true
    when: windowShown
    name: "UIState"

    Component {
        id: stateComponent
        UIState {}
    }

    function init() {
        gVaultModel.vaultCount = 1
        gVaultModel.activeVaultUUID = "primary"
        cDeviceInfo.mode = "desktop"
    }

    function test_itemActivity_data() {
        const all = KelvraEnum.SidebarSelection_AllItems
        const trash = KelvraEnum.SidebarSelection_Trash
        const archived = KelvraEnum.SidebarSelection_Archived
        return [
            { tag: "main page, one item", main: true, detail: false, item: true, multi: false, group: all,
              single: true, multiActive: false, editable: true },
            { tag: "detail page, one item", main: false, detail: true, item: true, multi: false, group: all,
              single: true, multiActive: false, editable: true },
            { tag: "no item showing", main: true, detail: false, item: false, multi: false, group: all,
              single: false, multiActive: false, editable: false },
            { tag: "several selected", main: true, detail: false, item: true, multi: true, group: all,
              single: false, multiActive: true, editable: false },
            { tag: "several selected off the main page", main: false, detail: true, item: true, multi: true,
              group: all, single: false, multiActive: false, editable: false },
            { tag: "trash", main: true, detail: false, item: true, multi: false, group: trash,
              single: true, multiActive: false, editable: false },
            { tag: "archived", main: true, detail: false, item: true, multi: false, group: archived,
              single: true, multiActive: false, editable: false }
        ]
    }

    function test_itemActivity(row) {
        const state = createTemporaryObject(stateComponent, testCase)
        state.mainVisible = row.main
        state.detailVisible = row.detail
        state.itemVisible = row.item
        state.multiSelected = row.multi
        state.selectedGroup = row.group
        compare(state.sigleItemActive, row.single)
        compare(state.multiItemActive, row.multiActive)
        compare(state.singleItemEditable, row.editable)
    }

    function test_initialValues() {
        const state = createTemporaryObject(stateComponent, testCase)
        compare(state.activeMenu, null)
        compare(state.activePopup, null)
        compare(state.locked, false)
        compare(state.mainVisible, false)
        compare(state.selectedGroup, KelvraEnum.SidebarSelection_AllItems)
        compare(state.isHelperActive, false)
        compare(state.selectedVault, "primary")
    }

    function test_vaultBindings() {
        const state = createTemporaryObject(stateComponent, testCase)
        compare(state.multipleVaults, false)
        gVaultModel.vaultCount = 2
        compare(state.multipleVaults, true)
        gVaultModel.activeVaultUUID = "all"
        compare(state.selectedVault, "all")
    }

    function test_menubarFollowsModeAndStyle() {
        const state = createTemporaryObject(stateComponent, testCase)
        const fusion = KelvraStyle.style === "Fusion"
        compare(state.hasMenubar, fusion)
        cDeviceInfo.mode = "tab"
        compare(state.hasMenubar, fusion)
        cDeviceInfo.mode = "mobile"
        compare(state.hasMenubar, false)
    }

    // The one the menus report to as they open and close.
    UIState { id: gUIState }
    Component { id: menuComponent; QmlMenu {} }
    Component { id: popupComponent; Popup { width: 100; height: 100 } }

    function openBoth(menu, popup) {
        menu.open()
        popup.open()
        tryCompare(menu, "opened", true)
        tryCompare(popup, "opened", true)
    }

    // Locking and unlocking both close what is open; no menu open is no fault.
    function test_lockingClosesMenuAndPopup() {
        const state = createTemporaryObject(stateComponent, testCase)
        const menu = createTemporaryObject(menuComponent, testCase)
        const popup = createTemporaryObject(popupComponent, testCase)
        for (const locked of [true, false]) {
            openBoth(menu, popup)
            state.activeMenu = menu
            state.activePopup = popup
            state.locked = locked
            tryCompare(menu, "visible", false)
            tryCompare(popup, "visible", false)
        }
        popup.open()
        tryCompare(popup, "opened", true)
        state.activeMenu = null
        state.locked = true
        tryCompare(popup, "visible", false)
    }
}
