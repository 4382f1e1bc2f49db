import QtQuick 2.9
import QtQuick.Controls 2.3
import QtTest 1.2
import Kelvra 1.0
import "qrc:/qml/globals"
import "qrc:/qml/actions"
import "qrc:/qml/actions/menubuilder.js" as MenuBuilder
import "qrc:/qml/actions/shortcutbuilder.js" as ShortcutBuilder
import "qrc:/qml/globals/links.js" as LinkText

TestCase {
    id: testCase
    visible: true
    name: "Actions"
    when: windowShown

    UIState { id: gUIState }
    GlobalActions { id: gActions }

    // The item the copy and reveal cases act on is shown on the main page; the states of the
    // window that decide the actions are reached in the program's own window
    // (ui/program/tests/tst_ActionStates.cpp).
    function init() {
        gUIState.mainVisible = true
        gUIState.itemVisible = true
        cDeviceInfo.showNativeMenus = false
        gDetailModel.showingPassword = false
        gDetailModel.visiblePasswordCount = 0
    }

    function test_shortcutStrings() {
        compare(String(gActions.copyPasswordAction.shortcut), "Shift+Ctrl+P")
    }

    SignalSpy { id: delayedSpy; signalName: "triggerDelayed" }

    function test_delayedActionRunsAfterTheMenuCloses() {
        delayedSpy.target = gActions.lockAction
        delayedSpy.clear()
        gActions.lockAction.trigger()
        verify(gUIState.actionRunning)
        compare(delayedSpy.count, 0)
        wait(50)
        compare(delayedSpy.count, 0)
        delayedSpy.wait(500)
        compare(delayedSpy.count, 1)
        verify(!gUIState.actionRunning)
    }

    function test_checkableViewActionsToggleThePreference() {
        const before = cPreferences.showCountInSidebar
        compare(gActions.showCountAction.checked, before)
        gActions.showCountAction.triggerChecked()
        tryCompare(cPreferences, "showCountInSidebar", !before)
        compare(gActions.showCountAction.checked, !before)
        cPreferences.showCountInSidebar = before
        compare(gActions.showCountAction.checked, before)
    }

    function test_showPasswords() {
        compare(gActions.showPasswordAction.text, "Show Passwords")
        gActions.showPasswordAction.trigger()
        verify(gDetailModel.showingPassword)
        compare(gActions.showPasswordAction.text, "Hide Passwords")
        gActions.showPasswordAction.trigger()
        verify(!gDetailModel.showingPassword)
        // A password revealed on its own and hidden by the action: the items journey.
    }

    function test_copyActionsReportTheCopy() {
        const reported = gDetailModel.reported
        gActions.copyPasswordAction.trigger()
        compare(gDetailModel.copiedType, "password")
        gActions.copyUrlAction.trigger()
        compare(gDetailModel.copiedType, "url")
        compare(gDetailModel.reported, reported + 2)
    }

    // The install page opens on the desktop; one that no web browser opens is told.
    function test_installBrowserExtensions_data() {
        return [{ tag: "install page opened", opens: true }, { tag: "install page, no browser", opens: false }]
    }
    function test_installBrowserExtensions(row) {
        const before = cPreferences.installPageOpened
        const told = []
        const tell = function () { told.push("told") }
        LinkText.setUnopenedHandler(tell)
        cPreferences.installPageOpens = row.opens
        gActions.installBrowserExtensionsAction.trigger()
        cPreferences.installPageOpens = true
        LinkText.clearUnopenedHandler(tell)
        compare(cPreferences.installPageOpened, before + (row.opens ? 1 : 0))
        compare(told.length, row.opens ? 0 : 1)
    }

    function itemTexts(menu) {
        const texts = []
        for (let i = 0; i < menu.count; ++i) {
            const item = menu.itemAt ? menu.itemAt(i) : menu.items[i]
            texts.push(item.action ? item.action.text : (item.separator ? "-" : (item.text || "-")))
        }
        return texts
    }

    function test_viewMenuSeparators_data() {
        return [ { tag: "Qt Quick menu", native: false, separators: 2 },
                 { tag: "native menu", native: true, separators: 3 } ]
    }

    function test_viewMenuSeparators(row) {
        cDeviceInfo.showNativeMenus = row.native
        const menu = MenuBuilder.getMenuTemplate(testCase, false)
        MenuBuilder.buildViewMenu(menu)
        const texts = itemTexts(menu)
        compare(texts.filter(function (t) { return t === "-" }).length, row.separators)
        compare(menu.count, 10 + row.separators)
        menu.destroy()
    }

    function test_toolsMenuOfThisEdition() {
        const menu = MenuBuilder.getMenuTemplate(testCase, false)
        MenuBuilder.buildToolsMenu(menu, false)
        const texts = itemTexts(menu)
        verify(texts.indexOf("Auto Backups") < 0)
        compare(texts, ["Lock", "Sync Now", "Clear Clipboard", "Generate Password", "Clear Recent Items", "Settings"])
        menu.destroy()
    }

    // The File menu offers the restore beside the backup, in the tool bar's menu and the menu bar alike.
    function test_fileMenuRestoresBesideTheBackup_data() {
        return [ { tag: "tool bar", toolbar: true }, { tag: "menu bar", toolbar: false } ]
    }
    function test_fileMenuRestoresBesideTheBackup(row) {
        const menu = MenuBuilder.getMenuTemplate(testCase, false)
        MenuBuilder.buildFileMenu(menu, row.toolbar)
        const texts = itemTexts(menu).filter(function (t) { return t !== "-" })
        const backup = texts.indexOf(gActions.backupAction.text)
        verify(backup >= 0, texts.join(", "))
        compare(texts[backup + 1], "Restore")
        menu.destroy()
    }

    function test_helpMenuForToolbar() {
        const menu = MenuBuilder.getMenuTemplate(testCase, false)
        MenuBuilder.buildHelpMenu(menu, true)
        const texts = itemTexts(menu)
        verify(texts.indexOf("Install Browser Extensions") < 0)
        compare(texts[texts.length - 1], "About")
        menu.destroy()
    }

    StandInWindow { id: mainWindow }

    function test_menuItemsFollowTheWindowPalette() {
        const menu = MenuBuilder.getMenuTemplate(testCase, false)
        MenuBuilder.buildEditMenu(menu)
        menu.open()
        tryCompare(menu, "opened", true)
        const item = menu.itemAt(0)
        verify(item.hasOwnProperty("setDarkHelper"))
        mainWindow.palette.highlightedText = "#123456"
        compare(String(item.palette.highlightedText), "#123456")
        mainWindow.palette.highlightedText = "#654321"
        compare(String(item.palette.highlightedText), "#654321")
        menu.close()
        menu.destroy()
    }

    Item { id: shortcutParent }

    function test_vaultShortcuts() {
        let shortcuts = ShortcutBuilder.rebuildVaultShortcuts(shortcutParent, 3)
        compare(shortcuts.length, 4)
        compare(shortcuts.map(function (s) { return String(s.sequence) }), ["Ctrl+0", "Ctrl+1", "Ctrl+2", "Ctrl+3"])
        shortcuts = ShortcutBuilder.rebuildVaultShortcuts(shortcutParent, 2)
        compare(shortcuts.length, 3)
        compare(String(shortcuts[2].sequence), "Ctrl+2")
        keyClick(Qt.Key_2, Qt.ControlModifier)
        compare(gVaultModel.activeVaultUUID, "v2")
        shortcuts = ShortcutBuilder.rebuildVaultShortcuts(shortcutParent, 20)
        compare(shortcuts.length, 10)
    }
}
