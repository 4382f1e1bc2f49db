import QtQuick 2.9
import QtQuick.Window 2.3
import QtQuick.Controls 2.3
import QtTest 1.2
import Qt.labs.settings 1.0
import Kelvra 1.0
import KelvraStyle 1.0
import "qrc:/qml/globals/links.js" as LinkText

TestCase {
    id: testCase
    visible: true
    name: "RootWindow"
    when: windowShown

    property var window: null
    readonly property var stack: window ? window.mainStack.gPageStack : null
    readonly property var ui: window ? window.uiState : null

    SignalSpy { id: closingSpy; target: cMainWindow; signalName: "hideAllPopupsBeforeClosing" }

    function initTestCase() {
        const component = Qt.createComponent("qrc:/qml/Kelvra.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null)
        verify(window)
        verify(window.gActions)
        verify(window.mainStack)
        // The program starts on the login page and shows the window once it is in; the vault then opens.
        cPrimaryVault.state = KelvraEnum.VaultState_Locked
        tryCompare(window.mainStack, "visible", true, 2000)
        cPrimaryVault.state = KelvraEnum.VaultState_Ready
    }

    function cleanupTestCase() { window.destroy() }

    function init() {
        cPrimaryVault.state = KelvraEnum.VaultState_Ready
        // Only a case that failed half-way leaves screens behind.
        stack.pop(null, StackView.Immediate)
        tryCompare(stack, "busy", false)
        // A second root window of an earlier test shares the device information:
        // a resize of this one sets the mode from its own width again.
        window.width = 1100
        tryCompare(window, "width", 1100)
        window.width = 1200
        tryCompare(window, "width", 1200)
        tryCompare(cDeviceInfo, "mode", "desktop")
    }

    // Each case leaves the screens it opened as a person does, by their own buttons and keys.
    function cleanup() {
        tryCompare(stack, "busy", false)
        compare(stack.depth, 1, "the screens the case opened are left")
    }

    function top() { return stack.currentItem }

    function pressKey(key, modifiers) {
        window.requestActivate()
        tryCompare(window, "active", true)
        keyClick(key, modifiers === undefined ? Qt.NoModifier : modifiers)
    }

    // The page on top leaves by its named button, else on Escape, as a person closes it.
    function leaveTop(button) {
        tryCompare(stack, "busy", false)
        const page = top()
        if (button)
            clickOnTop(button)
        else
            pressKey(Qt.Key_Escape)
        tryVerify(function () { return !stack.find(function (item) { return item === page }) }, 1000, "the page leaves")
    }

    // The unlock: the login page slides out and leaves by itself.
    function unlock() {
        cPrimaryVault.state = KelvraEnum.VaultState_Ready
        tryVerify(function () { return !stack.busy && top().objectName !== "LoginPage" }, 2000, "the login page leaves")
    }

    function clickToolBar(name) {
        const bar = findChild(stack.get(0), "Sidebar").mainToolBar
        const button = findChild(bar, name)
        tryVerify(function () { return button.visible && button.enabled }, 1000, name)
        mouseClick(button)
    }

    function menuEntry(menu, text) {
        for (let i = 0; menu && i < menu.count; ++i) {
            const entry = menu.itemAt(i)
            if (entry && entry.visible && entry.text === text)
                return entry
        }
        return null
    }

    // The entries of the tool bar's menu, a submenu's title first where there is one.
    function chooseFromMenu(path) {
        const layout = stack.get(0)
        const bar = findChild(layout, "Sidebar").mainToolBar
        const button = findChild(bar, "menuButton")
        tryVerify(function () { return button.visible && button.width > 0 }, 2000, "the menu button shows")
        mouseClick(button)
        tryVerify(function () { return bar.menu !== null }, 2000, "the menu opens")
        let menu = bar.menu
        for (let i = 0; i < path.length; ++i) {
            tryVerify(function () { return menu.opened && menuEntry(menu, path[i]) !== null }, 2000, path[i])
            // A menu, a submenu most, is placed once more after it shows; a click before misses.
            wait(300)
            const entry = menuEntry(menu, path[i])
            mouseClick(entry)
            menu = entry.subMenu
        }
        tryVerify(function () { return !bar.menu.visible }, 2000, "the menu closes")
    }

    // A click on the named control of the page on top, as a person answers it.
    function clickOnTop(name) {
        // A page that is still sliding in takes no clicks.
        tryCompare(stack, "busy", false)
        const control = findChild(top(), name)
        verify(control !== null, name)
        tryVerify(function () { return control.visible && control.enabled }, 1000, name)
        mouseClick(control)
    }

    function test_sizes() {
        const fusion = KelvraStyle.style === "Fusion"
        compare(window.objectName, "mainWindow")
        compare(window.defaultWidthDesktop, fusion ? 880 : 1024)
        compare(window.defaultHeightDesktop, fusion ? 490 : 570)
        compare(window.minimumWidth, 360)
        compare(window.minimumHeight, 520)
        compare(window.title, "Kelvra")
    }

    function test_modeFollowsWidth_data() {
        return [ { tag: "tab", width: 700, mode: "tab" }, { tag: "edge of tab", width: 600, mode: "tab" },
                 { tag: "mobile", width: 599, mode: "mobile" }, { tag: "narrowest", width: 360, mode: "mobile" },
                 { tag: "desktop again", width: 1200, mode: "desktop" } ]
    }

    function test_modeFollowsWidth(row) {
        // The window reports its new width once the platform has resized it.
        window.width = row.width
        tryCompare(cDeviceInfo, "mode", row.mode)
    }

    function test_desktopFromDefaultWidth() {
        window.width = window.defaultWidthDesktop - 1
        tryCompare(cDeviceInfo, "mode", "tab")
        window.width = window.defaultWidthDesktop
        tryCompare(cDeviceInfo, "mode", "desktop")
    }

    function test_lockedVaultShowsTheLoginPage() {
        cPrimaryVault.state = KelvraEnum.VaultState_Locked
        compare(ui.locked, true)
        compare(stack.depth, 2)
        compare(top().objectName, "LoginPage")
        compare(ui.mainVisible, false)
        compare(cMainWindow.calls.depth, 2)
        tryCompare(window.mainStack, "visible", true, 2000)
        cPrimaryVault.state = KelvraEnum.VaultState_Ready
        compare(ui.locked, false)
        tryCompare(stack, "depth", 1, 2000)
        compare(ui.mainVisible, true)
        cPrimaryVault.state = KelvraEnum.VaultState_Locked
        verify(!top().isFirstTime)
        unlock()
    }

    function test_firstLoginAfterStartIsTheFirstTime() {
        cPrimaryVault.state = KelvraEnum.VaultState_Locked
        const second = Qt.createComponent("qrc:/qml/Kelvra.qml").createObject(null)
        const login = second.mainStack.gPageStack.currentItem
        compare(login.objectName, "LoginPage")
        verify(login.isFirstTime)
        verify(!second.mainStack.visible)
        tryCompare(second.mainStack, "visible", true, 2000)
        second.destroy()
        unlock()
    }

    function test_noVaultShowsTheFirstSetup() {
        cPrimaryVault.state = KelvraEnum.VaultState_Locked
        gUtilityWorker.previousData = false
        cPrimaryVault.state = KelvraEnum.VaultState_None
        compare(stack.depth, 2)
        compare(top().objectName, "FirstSetupPage")
        // The page is a stand-in here: it reports a restored vault as the real one does at the end of
        // its restore (ui_setup_road_window_tests), and the program's own first start goes from the
        // real page to the quick set-up (ui_program_road_tests).
        top().setupDone(true, true)
        compare(stack.depth, 1)
        // The quick set-up follows, told whether the vault was restored.
        const quick = findChild(window.mainStack, "QuickSetupPopup")
        verify(quick !== null, "quick set-up offered")
        verify(quick.opened || quick.visible)
        verify(quick.isRestored)
        pressKey(Qt.Key_Escape)
        tryVerify(function () { return findChild(window.mainStack, "QuickSetupPopup") === null }, 2000, "gone once closed")
        cPrimaryVault.state = KelvraEnum.VaultState_Ready
        // With the data of the previous generation the upgrade comes instead, then the settings to review.
        gUtilityWorker.previousData = true
        cPrimaryVault.state = KelvraEnum.VaultState_None
        gUtilityWorker.previousData = false
        compare(stack.depth, 2)
        compare(top().objectName, "UpgradePrevious")
        // A stand-in as well: the real page reports the upgrade done once the old password converted
        // the data (ui_unlock_settings_screens_tests), and the vault is open by then.
        cPrimaryVault.state = KelvraEnum.VaultState_Ready
        top().result(true)
        tryVerify(function () { return !stack.busy && top().titleText === "Settings" }, 1000, "the settings to review")
        compare(top().acceptButtonText, "Go to Settings")
        compare(top().rejectButtonText, "Dismiss")
        leaveTop("rejectButton")
    }

    function test_lockShortcutLocksAfterTheDelay() {
        const before = cAutolocker.lockCalls
        pressKey(Qt.Key_L, Qt.ControlModifier)
        verify(ui.actionRunning)
        compare(cAutolocker.lockCalls, before)
        tryCompare(cAutolocker, "lockCalls", before + 1, 1000)
        verify(!ui.actionRunning)
    }

    function test_aboutOpensOnce() {
        chooseFromMenu(["Help", "About"])
        tryCompare(stack, "depth", 2, 1000)
        compare(top().objectName, "aboutPopup")
        tryCompare(ui, "aboutVisible", true, 2000)
        // The page covers the tool bar's menu; a platform's global menu bar still offers About and
        // triggers its action as here. The menu's road to the page is taken in the running program
        // (ui_program_settings_tests).
        window.gActions.aboutAction.trigger()
        compare(stack.depth, 2)
        cPrimaryVault.state = KelvraEnum.VaultState_Locked
        tryCompare(ui, "aboutVisible", false, 2000)
        verify(!stack.find(function (item) { return item.objectName === "aboutPopup" }))
        unlock()
    }

    // New Item lists every category's templates; the chosen one opens in the editor.
    function test_newItemOpensTheChosenTemplate() {
        gEditModel.opened = []
        clickToolBar("addItemButton")
        tryCompare(stack, "depth", 2, 1000)
        compare(top().objectName, "templatePicker")
        compare(top().rows.count, 2)
        compare(top().rows.get(1).uuid, "note.default")
        clickOnTop("template_note.default")
        tryCompare(stack, "depth", 1, 1000)
        compare(gEditModel.opened.length, 1)
        compare(gEditModel.opened[0].template, "note.default")
        compare(gEditModel.opened[0].vault, "primary")
    }

    function test_newLoginOpensALogin() {
        gEditModel.opened = []
        chooseFromMenu(["New Login"])
        tryVerify(function () { return gEditModel.opened.length === 1 }, 1000)
        compare(gEditModel.opened[0].template, "login.default")
        compare(stack.depth, 1)
    }

    // With every vault shown, a new item goes to the vault chosen to always save to, while it exists.
    function test_newItemsGoToTheVaultChosenToSaveTo_data() {
        return [ { tag: "all vaults, one chosen", key: Qt.Key_0, active: "all", saved: "v2", vault: "v2" },
                 { tag: "all vaults, the chosen one gone", key: Qt.Key_0, active: "all", saved: "gone", vault: "primary" },
                 { tag: "one vault shown", key: Qt.Key_3, active: "v3", saved: "v2", vault: "v3" } ]
    }

    // Ctrl and a vault's number choose it, as on the vault switcher.
    function chooseVault(key, uuid) {
        pressKey(key, Qt.ControlModifier)
        compare(gVaultModel.activeVaultUUID, uuid)
    }

    function test_newItemsGoToTheVaultChosenToSaveTo(row) {
        gEditModel.opened = []
        gVaultModel.vaultCount = 3
        chooseVault(row.key, row.active)
        cPreferences.alwaysSaveToVault = row.saved
        pressKey(Qt.Key_N, Qt.ControlModifier | Qt.ShiftModifier)
        tryVerify(function () { return gEditModel.opened.length === 1 }, 1000)
        compare(gEditModel.opened[0].vault, row.vault)
        chooseVault(Qt.Key_1, "primary")
        gVaultModel.vaultCount = 1
        cPreferences.alwaysSaveToVault = "primary"
    }

    // Each page leaves by its own button, or by Escape where it has none of its own.
    function test_menuEntriesOpenTheirPages_data() {
        return [ { tag: "settings", menu: ["Settings"], page: "SettingsPage", leave: "" },
                 { tag: "import", menu: ["File", "Import"], page: "ImportPage", leave: "closeImportButton" },
                 { tag: "restore", menu: ["File", "Restore"], page: "RestoreBackupPage", leave: "restoreBackButton" },
                 { tag: "export", menu: ["File", "Export"], page: "ExportPopUpPage", leave: "" },
                 { tag: "print", menu: ["File", "Print"], page: "PrintPopup", leave: "" },
                 { tag: "check for updates", menu: ["Help", "Check for Updates"], page: "updatePopup", leave: "backButton" } ]
    }

    function test_menuEntriesOpenTheirPages(row) {
        chooseFromMenu(row.menu)
        tryCompare(stack, "depth", 2, 1000)
        compare(top().objectName, row.page)
        leaveTop(row.leave)
    }

    function test_syncNowOffersSetUpWhenSyncIsOff() {
        gVaultModel.vaultCount = 3
        chooseVault(Qt.Key_0, "all")
        window.mainStack.syncHandler.isSyncEnabled = false
        const calls = gVaultModel.syncNowCalls
        chooseFromMenu(["Tools", "Sync Now"])
        compare(gVaultModel.syncNowCalls, calls + 1)
        tryCompare(stack, "depth", 2, 1000)
        compare(top().objectName, "VaultPopup")
        compare(top().vaultUUID, "primary")
        window.mainStack.syncHandler.isSyncEnabled = true
        leaveTop()
        chooseVault(Qt.Key_1, "primary")
        gVaultModel.vaultCount = 1
    }

    function test_alertClicks_data() {
        return [ { tag: "quick unlock set-up does nothing", name: "alert_setup_quickunlock", page: "", removed: 0 },
                 { tag: "update", name: "alert_update", page: "updatePopup", removed: 1, leave: "backButton" },
                 { tag: "sync error", name: "sync_error", page: "VaultPopup", removed: 1, leave: "" },
                 { tag: "old biometric", name: "alert_disable_old_biometric", page: "SettingsPage", removed: 1, leave: "" },
                 { tag: "breached item", name: "alert_breach_item", page: "", removed: 1 } ]
    }

    function test_alertClicks(row) {
        const removed = gAlertsManager.removed
        gAlertsManager.name = row.name
        gAlertsManager.data = row.name === "alert_update" ? "{\"update\":true}" : "vault-1"
        gAlertsManager.title = "An alert"
        gAlertsManager.brief = "What it is about"
        gAlertsManager.hasAlert = true
        gAlertsManager.newNotification()
        const popup = window.mainStack.gAlertPopup
        tryCompare(popup, "opened", true)
        mouseClick(findChild(popup.contentItem, "alertBriefArea"))
        gAlertsManager.hasAlert = false
        tryCompare(popup, "visible", false)
        compare(gAlertsManager.removed, removed + row.removed)
        if (row.page === "") {
            compare(stack.depth, 1)
        } else {
            compare(top().objectName, row.page)
            if (row.page === "VaultPopup")
                compare(top().vaultUUID, "vault-1")
            if (row.page === "SettingsPage")
                compare(top().openSetting, "security")
            leaveTop(row.leave)
        }
        if (row.name === "alert_breach_item") {
            compare(gVaultModel.activeVaultUUID, "all")
            verify(gMainListModel.showAllBreachItems)
            compare(gSidebarModel.selectedUUID, "breached")
            gVaultModel.vaultCount = 3
            chooseVault(Qt.Key_1, "primary")
            gVaultModel.vaultCount = 1
        }
    }

    function test_oneDriveNoticeForTwoVaults() {
        cPreferences.oneDriveMigratedVaults = ["a", "b"]
        gVaultModel.onedriveMigrateComplete()
        compare(top().objectName, "onedriveMigratedDialog")
        verify(top().messageText.indexOf("Your 2 vaults synced with OneDrive have been disconnected.") === 0)
        compare(top().acceptButtonText, "View now")
        compare(top().rejectButtonText, "Do it later")
        clickOnTop("acceptButton")
        tryCompare(stack, "depth", 2, 1000)
        tryVerify(function () { return stack.currentItem.objectName === "SettingsPage" })
        compare(top().openSetting, "vaultsList")
        cPreferences.oneDriveMigratedVaults = []
        leaveTop()
    }

    function test_oneDriveNoticeWaitsForTheMainPage() {
        cPreferences.oneDriveMigratedVaults = ["a"]
        clickToolBar("settingsButton")
        tryCompare(stack, "depth", 2, 1000)
        gVaultModel.onedriveMigrateComplete()
        compare(stack.depth, 2)
        leaveTop()
        tryVerify(function () { return stack.currentItem.objectName === "onedriveMigratedDialog" })
        compare(top().acceptButtonText, "Setup now")
        cPreferences.oneDriveMigratedVaults = []
        leaveTop("rejectButton")
    }

    function test_shareWaitsForTheMainPage() {
        clickToolBar("settingsButton")
        tryCompare(stack, "depth", 2, 1000)
        gShareImporter.state = KelvraEnum.ShareImporterAddItem
        compare(stack.depth, 2)
        leaveTop()
        tryVerify(function () { return stack.currentItem.objectName === "SharedItemPopup" })
        const discarded = gShareImporter.discarded
        leaveTop("closeButton")
        compare(gShareImporter.discarded, discarded + 1, "closing the pop-up drops the share")
        gShareImporter.state = KelvraEnum.ShareImporterStateNone
    }

    // A help page or a link the desktop could not open (no web browser) is told.
    function test_unopenedPageIsTold() {
        const toast = window.mainStack.mainToast
        const told = "The page could not be opened. Please check that a web browser is installed."
        gUtilityWorker.opens = false
        chooseFromMenu(["Help", "Support Forum"])
        tryVerify(function () { return toast.opened })
        compare(toast.title, told)
        // A toast goes by itself.
        tryVerify(function () { return !toast.visible }, 3000)
        gUtilityWorker.opens = true
        chooseFromMenu(["Help", "Support Forum"])
        wait(50)
        verify(!toast.visible)
        // Offscreen there is no desktop to open an address with.
        verify(!LinkText.openExternal("https://example.org/formats"))
        tryVerify(function () { return toast.opened })
        compare(toast.title, told)
        tryVerify(function () { return !toast.visible }, 3000)
    }

    // A link found on the clipboard while the vault was locked asks first, once the main page shows.
    function test_clipboardLinkFoundWhileLockedAsksAfterTheUnlock() {
        cPrimaryVault.state = KelvraEnum.VaultState_Locked
        compare(top().objectName, "LoginPage")
        gShareImporter.hasFoundOnClipboard = true
        gShareImporter.state = KelvraEnum.ShareImporterAddItem
        compare(top().objectName, "LoginPage")
        // The unlock: the login page leaves by itself, and the question follows on the main page.
        cPrimaryVault.state = KelvraEnum.VaultState_Ready
        tryVerify(function () { return !stack.busy && stack.currentItem.objectName === "sharedOnClipboardDialog" }, 2000)
        clickOnTop("rejectButton")
        tryCompare(stack, "depth", 1, 1000)
        gShareImporter.hasFoundOnClipboard = false
        gShareImporter.state = KelvraEnum.ShareImporterStateNone
    }

    function test_itemFoundOnTheClipboard_data() {
        return [ { tag: "added", accept: true, page: "SharedItemPopup", discarded: 0 },
                 { tag: "dismissed", accept: false, page: "", discarded: 1 } ]
    }

    function test_itemFoundOnTheClipboard(row) {
        const discarded = gShareImporter.discarded
        // The importer found a share link on the clipboard as the program became active; its own
        // reading of the clipboard is followed in ui_tools_share_tests.
        gShareImporter.hasFoundOnClipboard = true
        gShareImporter.state = KelvraEnum.ShareImporterAddItem
        compare(top().objectName, "sharedOnClipboardDialog")
        compare(top().messageText, "Kelvra has found an item on the clipboard.")
        compare(top().acceptButtonText, "Continue to Add")
        compare(top().rejectButtonText, "Cancel")
        clickOnTop(row.accept ? "acceptButton" : "rejectButton")
        compare(gShareImporter.discarded, discarded + row.discarded)
        if (row.page !== "")
            tryVerify(function () { return stack.currentItem.objectName === row.page })
        else
            tryCompare(stack, "depth", 1, 1000)
        // The question is gone, not left beneath the pop-up to show again once the item is added.
        verify(!stack.find(function (item) { return item.objectName === "sharedOnClipboardDialog" }))
        if (row.page !== "")
            leaveTop("closeButton")
        gShareImporter.hasFoundOnClipboard = false
        gShareImporter.state = KelvraEnum.ShareImporterStateNone
    }

    // ☰ › File › Backup asks for the file to save to, and tells how the backup went.
    function test_backupFromTheMenu_data() {
        return [ { tag: "saved", answer: "/tmp/all.kelvrabackup", taken: true, told: "Your backup has been successfully saved." },
                 { tag: "not saved", answer: "/tmp/all.kelvrabackup", taken: false, told: "Your backup could not be saved." },
                 { tag: "no file chosen", answer: "", told: "" } ]
    }

    function test_backupFromTheMenu(row) {
        gBackupRestoreHandler.backupTaken(false)
        compare(stack.depth, 1, "a backup the menu did not start is told elsewhere")
        const actions = window.mainStack.backupActions
        const hostDialog = actions.dialog
        actions.dialog = savingDialog
        savingDialog.answer = row.answer
        const asked = gBackupRestoreHandler.backupsAsked.length
        backupRun.clear()
        chooseFromMenu(["File", "Backup"])
        backupRun.wait(1000)
        actions.dialog = hostDialog
        if (row.told === "") {
            compare(gBackupRestoreHandler.backupsAsked.length, asked)
            gBackupRestoreHandler.backupTaken(false)
            compare(stack.depth, 1)
            return
        }
        compare(gBackupRestoreHandler.backupsAsked.length, asked + 1)
        compare(gBackupRestoreHandler.backupsAsked[asked], "file://" + row.answer)
        gBackupRestoreHandler.backupTaken(row.taken)
        tryCompare(stack, "depth", 2, 1000)
        compare(top().titleText, "Backup")
        compare(top().messageText, row.told)
        compare(top().rejectButtonText, "")
        leaveTop("acceptButton")
    }

    StandInSavingDialog { id: savingDialog }
    SignalSpy { id: backupRun; target: window ? window.gActions.backupAction : null; signalName: "triggerDelayed" }

    function test_printToasts() {
        gPrintModel.printerNotAvailable()
        const toast = window.mainStack.printPopup
        compare(toast.title, "Printer not found.")
        verify(toast.visible)
        tryCompare(toast, "visible", false, 2000)
    }

    function test_geometrySaverWritesTheScreen() {
        window.width = 1100
        wait(900)
        const reader = Qt.createQmlObject("import Qt.labs.settings 1.0; Settings { category: 'mainWindow'; property string screen: 'x'; property int width: 0 }", testCase)
        // The offscreen screen has no name, and an empty value reads as unset.
        if (window.screen.name !== "")
            compare(reader.screen, window.screen.name)
        compare(reader.width, 1100)
        reader.destroy()
    }

    function test_closingRecordsMaximizedAndHides() {
        const other = Qt.createComponent("qrc:/qml/Kelvra.qml").createObject(null)
        other.showMaximized()
        tryCompare(other, "visibility", Window.Maximized)
        closingSpy.clear()
        other.close()
        compare(cMainWindow.maximized, true)
        compare(closingSpy.count, 1)
        compare(other.visible, false)
        other.destroy()
        cMainWindow.maximized = false
    }
}
