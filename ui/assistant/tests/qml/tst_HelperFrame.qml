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

    SignalSpy { id: copied; target: cHelperDetailModel; signalName: "contentCopiedToClipboard" }

    Loader {
        id: loader
        anchors.fill: parent
        source: "qrc:/qml/helper/Helper.qml"
    }

    function init() {
        testProbe.reset()
        host().resetPages()
        cHelperListModel.updateWithItems([], "")
        testProbe.clearClipboard()
        overlay().loginPageUrl = Qt.resolvedUrl("StubLoginPage.qml")
    }

    function overlay() { return findChild(loader.item, "loginStack") }
    function host() { return findChild(loader.item, "helperUi") }
    function stack() { return loader.item.gPageStack }
    function page() { return loader.item.currentPage() }
    function actions() { return loader.item.gActions }

    // One login in the list, whose stored item the core hands out.
    function showOneLogin() {
        testProbe.reply("get_item", '{"success":true,"item":{"uuid":"i1","vault_uuid":"v1","title":"Shop",' +
            '"fields":[{"type":"username","value":"' + testProbe.protect("bob") + '","item_field_uid":1},' +
            '{"type":"password","value":"' + testProbe.protect("pw1") + '","item_field_uid":2},' +
            '{"type":"url","value":"' + testProbe.protect("https://shop.example.org/") + '","item_field_uid":3},' +
            '{"type":"totp","value":"' + testProbe.protect("JBSWY3DPEHPK3PXP") + '","item_field_uid":4}]}}')
        testProbe.reply("get_folder_names", '{"success":true,"foldernames":[]}')
        testProbe.reply("generate_totp", '{"success":true,"value":"492039"}')
        cHelperListModel.updateWithItems([{ uuid: "i1", vault_uuid: "v1", title: "Shop", subtitle: "bob" }], "")
        tryVerify(function() { return findChild(page(), "detailButton0") !== null })
    }

    // The root is a plain item under its own name; its background is a child that fills it.
    function test_rootIsTheTransparentHelperWindow() {
        compare(loader.item.objectName, "helperWindow")
        verify(loader.item.color === undefined, "the root draws nothing itself")
        var background = findChild(loader.item, "helperBackground")
        verify(background !== null)
        compare(background.width, loader.item.width)
        compare(background.height, loader.item.height)
    }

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
        compare(stack().depth, 1)
        testProbe.setVaultState(readyVault)
        actions().lockAction.trigger()
        compare(testProbe.calls, ["appLocked"])
        actions().settingsAction.trigger()
        tryCompare(page(), "objectName", "settingsHelperPage")
    }

    // The copy actions read the item of the selected list row and put its
    // value on the system clipboard through the clipboard manager.
    function test_copyActionsCopyTheSelectedRowsValue_data() {
        return [
            { tag: "user name", key: Qt.Key_U, text: "bob" },
            { tag: "password", key: Qt.Key_P, text: "pw1" },
            { tag: "one-time code", key: Qt.Key_T, text: "492039" },
            { tag: "address", key: Qt.Key_R, text: "https://shop.example.org/" }
        ]
    }
    function test_copyActionsCopyTheSelectedRowsValue(data) {
        showOneLogin()
        copied.clear()
        const row = findChild(page(), "row0")
        mouseClick(row, 10, row.height / 2)
        compare(cHelperListModel.selectedIndex, 0)
        keyClick(data.key, Qt.ShiftModifier | Qt.ControlModifier)
        compare(testProbe.clipboardText(), data.text)
        compare(copied.count, 1)
        var fetched = testProbe.commands("get_item")
        verify(fetched.length > 0)
        verify(fetched[fetched.length - 1].indexOf('"i1"') > 0)
    }

    // The detail model may still hold an earlier item: without a list
    // selection nothing is copied.
    function test_copyActionsWithoutSelectionCopyNothing() {
        showOneLogin()
        cHelperDetailModel.handleItemSelected({ uuid: "i1", vault_uuid: "v1" }, "c1")
        compare(cHelperDetailModel.passwordExists, true)
        cHelperListModel.deselectAll()
        copied.clear()
        for (var name of ["copyPasswordAction", "copyUsernameAction", "copyTotpAction", "copyUrlAction"])
            actions()[name].trigger()
        compare(testProbe.clipboardText(), "")
        compare(copied.count, 0)
        cHelperDetailModel.copyFirstFieldOfType("password")
        compare(testProbe.clipboardText(), "pw1")
    }

    // Item pages go on the stack above the list and come off it again; a
    // state's page replaces them, and a lock or a hidden window clears them.
    function test_pageStackPushesPopsAndClears() {
        showOneLogin()
        var list = page()
        compare(list.objectName, "listPage")
        mouseClick(findChild(list, "detailButton0"))
        compare(stack().depth, 2)
        compare(page().objectName, "detailPage")
        compare(findChild(page(), "detailTitle").text, "Shop")
        testProbe.reply("get_item", '{"success":true,"item":{"uuid":"i1","vault_uuid":"v1","title":"Shop","fields":[]}}')
        mouseClick(findChild(page(), "editButton"))
        compare(stack().depth, 3)
        compare(page().objectName, "editPage")
        mouseClick(findChild(page(), "editBackButton"))
        compare(stack().depth, 2)
        compare(page().objectName, "detailPage")
        mouseClick(findChild(page(), "backButton"))
        compare(stack().depth, 1)
        compare(page(), list)

        // A browser's request shows its page over the list; the settings go above it.
        testProbe.deliver("old_extension_warning", "{}", "c1")
        compare(page().objectName, "warningPage")
        actions().settingsAction.trigger()
        compare(stack().depth, 3)
        compare(page().objectName, "settingsHelperPage")
        testProbe.deliver("show_default", "{}", "c1")
        compare(stack().depth, 1)
        compare(page(), list)

        // A lock takes the item's page away; the list is there after the unlock.
        mouseClick(findChild(list, "detailButton0"))
        compare(page().objectName, "detailPage")
        testProbe.setVaultState(lockedVault)
        compare(stack().depth, 1)
        testProbe.setVaultState(readyVault)
        compare(page(), list)

        // A hidden window starts at the list again, unless the detail page is pinned.
        var pinned = cPreferences.isDetailHelperSticky
        cPreferences.isDetailHelperSticky = false
        mouseClick(findChild(list, "detailButton0"))
        cHelperUiContext.windowVisibleChanged(false)
        compare(stack().depth, 1)
        cPreferences.isDetailHelperSticky = true
        mouseClick(findChild(list, "detailButton0"))
        cHelperUiContext.windowVisibleChanged(false)
        compare(page().objectName, "detailPage")
        cPreferences.isDetailHelperSticky = pinned

        // A hide ends the search: the field is empty when the window shows again.
        var search = findChild(list, "searchBox")
        search.forceActiveFocus()
        keyClick(Qt.Key_Z)
        compare(search.text, "z")
        cHelperUiContext.windowVisibleChanged(false)
        compare(search.text, "")

        // An editor with unsaved edits outlives a hide; an untouched one does not.
        testProbe.reply("get_item", '{"success":true,"item":{"uuid":"i1","vault_uuid":"v1","title":"Shop","fields":[]}}')
        testProbe.reply("check_update", '{"changed":false}')
        stack().pop(null, StackView.Immediate)
        mouseClick(findChild(list, "detailButton0"))
        mouseClick(findChild(page(), "editButton"))
        compare(page().objectName, "editPage")
        cHelperUiContext.windowVisibleChanged(false)
        compare(stack().depth, 1)
        mouseClick(findChild(list, "detailButton0"))
        mouseClick(findChild(page(), "editButton"))
        testProbe.reply("check_update", '{"changed":true}')
        cHelperUiContext.windowVisibleChanged(false)
        compare(page().objectName, "editPage")
        verify(testProbe.commands("check_update").length > 0)
        stack().pop(null, StackView.Immediate)
    }

    // The road to this page in the program, the tray icon and the ⋯ menu, runs in
    // ui/program/tests/tst_ActionStates.cpp.
    function test_settingsPageWritesPreferencesAndOpensBrowserSettings() {
        actions().settingsAction.trigger()
        compare(page().objectName, "settingsHelperPage")
        var settings = page()
        var before = cPreferences.isDetailHelperSticky
        mouseClick(findChild(settings, "pinDetailPage"))
        compare(cPreferences.isDetailHelperSticky, !before)
        var dockedBefore = cPreferences.isHelperSticky
        mouseClick(findChild(settings, "alwaysDocked"))
        compare(cPreferences.isHelperSticky, !dockedBefore)
        mouseClick(findChild(settings, "settingsBack"))
        compare(stack().depth, 1)
        compare(page().objectName, "listPage")
        cPreferences.isDetailHelperSticky = before
        cPreferences.isHelperSticky = dockedBefore

        actions().settingsAction.trigger()
        mouseClick(findChild(page(), "browserSettingsEntry"))
        tryCompare(stack(), "depth", 3)
        compare(stack().currentItem.objectName, "browserSettingsPage")
        tryCompare(stack(), "busy", false)
        // Escape hides the window from here as from every page.
        keyClick(Qt.Key_Escape)
        compare(testProbe.hides, 1)
    }

    // Ctrl+G opens the program's generator for the page's site; its Fill hands
    // the shown password to the browser whose logins the list shows.
    function test_generatePasswordFillsTheBrowsersForm() {
        testProbe.reply("get_recipe", '{"success":true,"recipe":{"diceware":false,"length":20}}')
        testProbe.reply("generate", '{"success":true,"generated":{"password":"' + testProbe.protect("Gen-9x!Qz") +
                        '","length":9,"strength":{"score":4}}}')
        testProbe.deliver("show_logins", '{"url":"https://login.example.com/a"}', "c5")
        compare(page().objectName, "listPage")
        loader.item.forceActiveFocus()
        keyClick(Qt.Key_G, Qt.ControlModifier)
        var generator = findChild(loader.item, "generatorLoader")
        tryCompare(generator, "status", Loader.Ready)
        tryCompare(generator.item, "opened", true)
        compare(generator.item.launchType, 2)
        compare(generator.item.domain, "example.com")
        var fill = findChild(generator.item.contentItem, "resultActionButton")
        compare(fill.text, "Fill")
        mouseClick(fill)
        var sent = testProbe.sent()
        compare(sent.length, 1)
        compare(sent[0].name, "generated_password_result")
        compare(sent[0].data, '{"generated_password":"Gen-9x!Qz"}')
        compare(sent[0].client, "c5")
        compare(testProbe.hides, 1)
        tryCompare(generator.item, "opened", false)
    }
}
