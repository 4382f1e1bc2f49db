import QtQuick 2.9
import QtQuick.Controls 2.3
import QtTest 1.2

// The assistant's frame: lock overlay, first set-up, shared actions, its
// settings page and the title bar.
TestCase {
    id: testCase
    name: "HelperFrame"
    when: windowShown
    width: 360
    height: 400
    visible: true

    readonly property int noVault: 0
    readonly property int lockedVault: 1
    readonly property int readyVault: 2

    Loader {
        id: loader
        anchors.fill: parent
        source: "qrc:/qml/helper/Helper.qml"
    }

    function init() {
        testProbe.reset()
        loader.item.subPage = ""
        overlay().loginPageUrl = Qt.resolvedUrl("StubLoginPage.qml")
    }

    function overlay() { return findChild(loader.item, "loginStack") }
    function page() { return loader.item.currentPage() }
    function actions() { return loader.item.gActions }

    function test_overlayFollowsTheVault_data() {
        return [
            { tag: "no vault", state: 0, visible: true, content: "firstSetupPage", locked: true },
            { tag: "locked", state: 1, visible: true, content: "stubLoginPage", locked: true },
            { tag: "open", state: 2, visible: false, content: "", locked: false }
        ]
    }

    function test_overlayFollowsTheVault(data) {
        testProbe.setVaultState(data.state)
        compare(overlay().visible, data.visible)
        compare(loader.item.gUIState.locked, data.locked)
        compare(actions().lockAction.enabled, !data.locked)
        compare(findChild(loader.item, "plainTitlebar").vaultOpen, !data.locked)
        var content = findChild(overlay(), "lockContent")
        if (data.content === "")
            compare(content.item, null)
        else
            tryCompare(content.item, "objectName", data.content)
    }

    function test_lockedPairingRequestShowsTheNoticeThenThePin() {
        testProbe.setVaultState(lockedVault)
        testProbe.deliver("ask_pin_user", "{}", "c3")
        var notice = findChild(overlay(), "lockNotice")
        tryCompare(notice, "visible", true)
        compare(notice.text, cHelperUiContext.headerText)
        verify(notice.text.length > 0)
        var login = findChild(overlay(), "lockContent").item
        compare(login.objectName, "stubLoginPage")
        compare(login.isHelper, true)
        testProbe.setVaultState(readyVault)
        compare(overlay().visible, false)
        tryCompare(page(), "objectName", "pairPage")
    }

    function test_firstSetupTextFollowsTheTray_data() {
        return [
            { tag: "tray", tray: true, text: "You first need to set up Kelvra app with a master password." },
            { tag: "extension", tray: false, text: "Before using extension, you need to set up Kelvra app with a master password." }
        ]
    }

    function test_firstSetupTextFollowsTheTray(data) {
        testProbe.isTrayActive = data.tray
        testProbe.setVaultState(noVault)
        var setup = findChild(overlay(), "lockContent").item
        compare(findChild(setup, "firstSetupText").text, data.text)
        mouseClick(findChild(setup, "openKelvraButton"))
        compare(testProbe.calls, ["hideToShowMainWindow", "showMain"])
        mouseClick(findChild(setup, "cancelButton"))
        compare(testProbe.hides, 1)
    }

    function test_dockShortcutTogglesAndRenames() {
        loader.item.forceActiveFocus()
        compare(actions().makeHelperStickyAction.text, "Dock")
        keyClick(Qt.Key_D, Qt.ShiftModifier | Qt.ControlModifier)
        compare(testProbe.sticked, true)
        compare(actions().makeHelperStickyAction.text, "Undock")
        keyClick(Qt.Key_D, Qt.ShiftModifier | Qt.ControlModifier)
        compare(testProbe.sticked, false)
        compare(actions().makeHelperStickyAction.text, "Dock")
    }

    function test_actionsNeedAnOpenVault() {
        testProbe.setVaultState(lockedVault)
        actions().lockAction.trigger()
        actions().settingsAction.trigger()
        compare(testProbe.calls, [])
        compare(loader.item.subPage, "")
        testProbe.setVaultState(readyVault)
        actions().lockAction.trigger()
        compare(testProbe.calls, ["appLocked"])
        actions().settingsAction.trigger()
        tryCompare(page(), "objectName", "settingsHelperPage")
    }

    // The detail page may still hold an earlier item: without a list
    // selection nothing is copied.
    function test_copyActionsWithoutSelectionCopyNothing() {
        testProbe.reply("get_item", '{"success":true,"item":{"uuid":"i1","vault_uuid":"v1","title":"Shop",' +
            '"fields":[{"type":"password","value":"pw1","item_field_uid":2}]}}')
        testProbe.reply("get_folder_names", '{"success":true,"foldernames":[]}')
        cHelperDetailModel.handleItemSelected({ uuid: "i1", vault_uuid: "v1" }, "c1")
        compare(cHelperDetailModel.passwordExists, true)
        actions().copyPasswordAction.trigger()
        actions().copyUsernameAction.trigger()
        compare(testProbe.calls, [])
        cHelperDetailModel.copyFirstFieldOfType("password")
        compare(testProbe.calls.length, 1)
    }

    function test_settingsPageWritesPreferencesAndOpensBrowserSettings() {
        loader.item.subPage = "settings"
        tryCompare(page(), "objectName", "settingsHelperPage")
        var settings = page()
        var pin = findChild(settings, "pinDetailPage")
        var before = cPreferences.isDetailHelperSticky
        pin.toggle()
        pin.toggled()
        compare(cPreferences.isDetailHelperSticky, !before)
        var docked = findChild(settings, "alwaysDocked")
        var dockedBefore = cPreferences.isHelperSticky
        docked.toggle()
        docked.toggled()
        compare(cPreferences.isHelperSticky, !dockedBefore)
        mouseClick(findChild(settings, "browserSettingsEntry"))
        var stack = findChild(settings, "settingsStack")
        tryCompare(stack, "depth", 2)
        compare(stack.currentItem.objectName, "browserSettingsPage")
        stack.currentItem.back()
        tryCompare(stack, "depth", 1)
        tryCompare(stack, "busy", false)
        mouseClick(findChild(settings, "settingsBack"))
        compare(loader.item.subPage, "")
        cPreferences.isDetailHelperSticky = before
        cPreferences.isHelperSticky = dockedBefore
    }
}
