import QtQuick 2.12
import QtQuick.Controls 2.3
import QtTest 1.2
import Kelvra 1.0
import "../../../../qml/tests"
import "qrc:/qml/globals"
import "qrc:/qml/globals/links.js" as LinkText

TestCase {
    id: testCase

    // The main stack's root and page stack, which the screens' tool buttons reach.
    StandInRootItem { id: gRootItem }
    readonly property StackView gPageStack: gRootItem.gPageStack
    name: "SettingsScreens"
    when: windowShown
    visible: true
    width: 800
    height: 600

    StackView {
        id: stack
        anchors.fill: parent
    }

    readonly property string root: "qrc:/qml/components/"

    Component {
        id: signalSpy
        SignalSpy {}
    }

    function init() {
        // A page still moving out when the stack is cleared would stay behind,
        // shown under the next test's page and taking its clicks.
        tryVerify(function () { return !stack.busy }, 2000, "stack settled")
        stack.clear(StackView.Immediate)
        harness.reset()
    }

    // The core's replies: a refusal, the primary vault once opened, and a vault's sync.
    function refusal(code) {
        return {success: false, error: "", error_code: code === undefined ? -1 : code}
    }
    function primaryVault() {
        return {vault_name: "", vault_uuid: "", have_keyfile: false, open: true}
    }
    function syncing(given) {
        const state = {success: true, sync_enabled: 0, running: false, isError: false, sync_error_info: "",
                       sync_last_done_time: 0, sync_last_attempt_time: 0, state: 0,
                       userinfo: {auth_result_url: "", cloud_id: given.sync_enabled || 0}}
        for (const key in given)
            state[key] = given[key]
        return state
    }
    function open(path, properties) {
        const page = stack.push(root + path, properties || {}, StackView.Immediate)
        verify(page !== null, "page " + path)
        // The page takes the focus once it is shown; the test's own focus comes after.
        tryVerify(function () { return !page.freshActivation }, 2000, "page shown")
        return page
    }

    function child(item, name) {
        const found = findChild(item, name)
        verify(found !== null, "no " + name)
        return found
    }

    function toggle(box) {
        box.checkBox.forceActiveFocus()
        verify(box.checkBox.activeFocus, "focus on " + box.objectName)
        keyClick(Qt.Key_Space)
    }

    function typeInto(field, text) {
        field.forceActiveFocus()
        for (let i = 0; i < text.length; ++i)
            keyClick(text.charAt(i))
    }

    // The portable edition: no start-up box, no erase section, no location
    // change, no Backups tab, and quick unlock without Windows Hello.
    function test_portableEditionHidesWhatItCannotDo() {
        verify(cVersionInfo.isPortable)
        let page = open("settings/GeneralSettings.qml")
        verify(!child(page, "autorunAtSystemStartup").visible)
        verify(child(page, "showInSystemTray").visible)
        stack.clear(StackView.Immediate)
        page = open("settings/AdvancedSettings.qml")
        verify(!child(page, "resetBox").visible)
        verify(!child(page, "changeLocation").visible)
        stack.clear(StackView.Immediate)
        page = open("settings/CustomizeSettings.qml")
        const trayIcon = child(page, "enableGrayTrayIcon")
        verify(!trayIcon.visible)
        trayIcon.write(!cPreferences.enableGrayTrayIcon)
        compare(!!harness.reloadedPreference("enableGrayTrayIcon"), cPreferences.enableGrayTrayIcon)
        compare(trayIcon.checked, cPreferences.enableGrayTrayIcon)
        stack.clear(StackView.Immediate)
        page = open("settings/SecuritySettings.qml")
        verify(!child(page, "helloBox").visible)
        verify(child(page, "pinBox").visible)
        stack.clear(StackView.Immediate)
        const panel = open("settings/SettingsPage.qml")
        verify(!child(panel, "tab-backup").visible)
        let shown = 0
        for (const name of ["general", "vaultsList", "security", "customize", "backup", "browser", "advanced"])
            shown += child(panel, "tab-" + name).visible ? 1 : 0
        compare(shown, 6)
        compare(panel.panelStack.currentItem.objectName, "generalSettings")
    }

    // Each check box writes its setting and shows it again when the page is built anew.
    function test_everySettingIsStoredAndReadBack_data() {
        return [
            {tag: "tray", page: "settings/GeneralSettings.qml", box: "showInSystemTray", store: "prefs"},
            {tag: "search all", page: "settings/GeneralSettings.qml", box: "searchDefaultToAll", store: "prefs"},
            {tag: "sticky assistant", page: "settings/GeneralSettings.qml", box: "isHelperSticky", store: "prefs"},
            {tag: "menu bar", page: "settings/CustomizeSettings.qml", box: "showMenuBar", store: "prefs"},
            {tag: "counts", page: "settings/CustomizeSettings.qml", box: "showCountInSidebar", store: "prefs"},
            {tag: "subtitles", page: "settings/CustomizeSettings.qml", box: "showSubtitle", store: "prefs"},
            {tag: "old passwords", page: "settings/CustomizeSettings.qml", box: "showOld", store: "prefs"},
            {tag: "alerts", page: "settings/AdvancedSettings.qml", box: "updateCheckEnabled", store: "prefs"},
            {tag: "logs", page: "settings/AdvancedSettings.qml", box: "extensionLoggingEnabled", store: "SP_EXTENSION_LOGGING"},
            {tag: "window closed", page: "settings/SecuritySettings.qml", box: "autoLockMainWindowClosed", store: "SP_AUTO_LOCK_MAIN_WINDOW_CLOSED"},
            {tag: "sleep", page: "settings/SecuritySettings.qml", box: "autoLockSystemSleep", store: "SP_AUTO_LOCK_SYSTEM_SLEEP"},
            {tag: "clipboard", page: "settings/SecuritySettings.qml", box: "autoClearClipboard", store: "SP_AUTO_CLEAR_CLIPBOARD"},
            {tag: "fast user switching", page: "settings/SecuritySettings.qml", box: "autoLockFastUserSwitch", store: "SP_AUTO_LOCK_FAST_USER_SWITCH"},
            {tag: "system locked", page: "settings/SecuritySettings.qml", box: "autoLockSystemGetsLocked", store: "SP_AUTO_LOCK_SYSTEM_GETS_LOCKED"},
            {tag: "hide sensitive", page: "settings/SecuritySettings.qml", box: "hideSensitive", store: "SP_HIDE_SENSITIVE"}
        ]
    }
    function test_everySettingIsStoredAndReadBack(data) {
        const secure = data.store !== "prefs"
        const target = secure ? cSecurePreferences : cPreferences
        const before = !!target[data.box]
        let page = open(data.page)
        let box = child(page, data.box)
        compare(box.checked, before)
        toggle(box)
        compare(target[data.box], !before)
        compare(box.checked, !before)
        if (secure)
            compare(harness.storedSetting(data.store), !before ? "1" : "0")
        else
            compare(!!harness.reloadedPreference(data.box), !before)
        stack.clear(StackView.Immediate)
        page = open(data.page)
        compare(child(page, data.box).checked, !before)
    }

    // The desktop here reports no screensaver: its box is hidden, and what it
    // would write still reaches the vault.
    function test_screensaverBoxFollowsTheDesktop() {
        verify(!cDeviceInfo.isScreenSaverNotificationAvailable)
        const page = open("settings/SecuritySettings.qml")
        const box = child(page, "autoLockScreensaver")
        verify(!box.visible)
        verify(child(page, "autoLockFastUserSwitch").visible)
        verify(child(page, "autoLockSystemGetsLocked").visible)
        const before = cSecurePreferences.autoLockScreensaver
        box.write(!before)
        compare(harness.storedSetting("SP_AUTO_LOCK_SCREENSAVER"), !before ? "1" : "0")
        compare(box.checked, !before)
    }

    // Each value control writes what reaches the back end, the restart comments
    // show while a choice differs from the one in force, and a page built anew
    // shows the stored value.
    function test_valueControlsReachTheBackEnd_data() {
        return [
            {tag: "theme", page: "settings/CustomizeSettings.qml", control: "themeBox", typed: "",
             target: "prefs", name: "appTheme", value: 1, stored: "", restart: "restartComment", setup: "classic"},
            {tag: "language", page: "settings/AdvancedSettings.qml", control: "languageBox", typed: "",
             target: "prefs", name: "selectedLanguage", value: "af", stored: "", restart: "languageRestart", setup: ""},
            {tag: "proxy address", page: "settings/AdvancedSettings.qml", control: "proxyAddress", typed: "127.0.0.1:3128",
             target: "prefs", name: "proxyServerAddress", value: "127.0.0.1:3128", stored: "", restart: "", setup: "manual"},
            {tag: "proxy user name", page: "settings/AdvancedSettings.qml", control: "proxyUsername", typed: "proxyuser",
             target: "secure", name: "proxyUsername", value: "proxyuser", stored: "SP_Network_proxyUsername", restart: "",
             setup: "manual"},
            {tag: "system inactive minutes", page: "settings/SecuritySettings.qml", control: "inactivityInterval",
             typed: "45", target: "secure", name: "inactivityInterval", value: 45, stored: "SP_IN_ACTIVITY_INTERVAL",
             restart: "", setup: "inactivity"}
        ]
    }
    function test_valueControlsReachTheBackEnd(data) {
        if (data.setup === "manual")
            cPreferences.proxyType = 2
        if (data.setup === "inactivity")
            cSecurePreferences.autolockOnInactivity = true
        if (data.setup === "classic")
            cPreferences.appTheme = 0
        const target = data.target === "prefs" ? cPreferences : cSecurePreferences
        let page = open(data.page)
        let control = child(page, data.control)
        if (data.restart !== "")
            verify(!child(page, data.restart).visible)
        control.forceActiveFocus()
        if (data.typed === "") {
            // The list opens, the next entry is highlighted and taken.
            keyClick(Qt.Key_Space)
            tryVerify(function () { return control.popup.opened }, 2000, "list open")
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            tryVerify(function () { return !control.popup.visible }, 2000, "list closed")
            // The list's rows are made in the background; the page must outlive them.
            waitForRendering(page)
        } else {
            control.selectAll()
            keyClick(Qt.Key_Delete)
            typeInto(control, data.typed)
            keyClick(Qt.Key_Tab)
        }
        compare(target[data.name], data.value)
        if (data.stored !== "")
            compare(harness.storedSetting(data.stored), String(data.value))
        else
            compare(harness.reloadedPreference(data.name), data.value)
        if (data.restart !== "")
            verify(child(page, data.restart).visible)
        const index = data.typed === "" ? control.currentIndex : -1
        stack.clear(StackView.Immediate)
        page = open(data.page)
        control = child(page, data.control)
        if (data.typed === "")
            compare(control.currentIndex, index)
        else
            compare(control.text, String(data.value))
        if (data.restart !== "")
            verify(!child(page, data.restart).visible)
    }

    // The proxy address reaches the core as host and port; a user name makes
    // the proxy one with credentials.
    function test_proxyBlockTellsTheCore() {
        cPreferences.proxyType = 2
        const page = open("settings/AdvancedSettings.qml")
        const block = child(page, "proxyBlock")
        typeInto(block.addressField, "127.0.0.1:3128")
        block.usernameField.forceActiveFocus()
        const proxy = harness.lastData("config/update_config").net_config.proxy_info_object
        compare(proxy.proxy_hostname, "127.0.0.1")
        compare(proxy.proxy_port, 3128)
        verify(!cPreferences.isProxyHasCredentials)
        typeInto(block.usernameField, "proxyuser")
        block.addressField.forceActiveFocus()
        verify(cPreferences.isProxyHasCredentials)
        compare(!!harness.reloadedPreference("isProxyHasCredentials"), true)
    }

    // Leaving the Network page with a manual proxy: whether it has credentials
    // follows the user name first and then the password, which decides.
    function test_networkPageLeaveSetsTheCredentialsFlag_data() {
        return [
            {tag: "user name only", type: 2, user: "proxyuser", password: "", flag: false},
            {tag: "password only", type: 2, user: "", password: "proxypass", flag: true},
            {tag: "both", type: 2, user: "proxyuser", password: "proxypass", flag: true},
            {tag: "no manual proxy", type: 1, user: "proxyuser", password: "proxypass", flag: false}
        ]
    }
    function test_networkPageLeaveSetsTheCredentialsFlag(data) {
        cPreferences.proxyType = data.type
        cSecurePreferences.proxyUsername = data.user
        if (data.password !== "")
            cSecurePreferences.proxyPassword = data.password
        cPreferences.isProxyHasCredentials = false
        open("settings/GeneralSettings.qml")
        const page = open("settings/NetworkPage.qml")
        compare(stack.depth, 2)
        mouseClick(child(child(page, "titlebar"), "backButton"))
        tryCompare(stack, "depth", 1)
        compare(cPreferences.isProxyHasCredentials, data.flag)
        compare(!!harness.reloadedPreference("isProxyHasCredentials"), data.flag)
    }

    // Turning "Remember the location of last used keyfile." off forgets every
    // remembered key-file path, in the file and on the unlock screen.
    function test_forgettingTheLastKeyfileClearsThePaths() {
        harness.setHaveKeyfile(true)
        cSecurePreferences.showLastUsedKeyfilePath = true
        cPreferences.setKeyfilePath("primary", "/keys/a.kelvrakey")
        cPreferences.setKeyfilePath("0f1e", "/keys/b.kelvrakey")
        cPrimaryVault.keyfilePath = "/keys/a.kelvrakey"
        const page = open("settings/SecuritySettings.qml")
        const box = child(page, "showLastUsedKeyfilePath")
        verify(box.visible)
        verify(box.checked)
        toggle(box)
        compare(harness.storedSetting("SP_SHOW_LAST_USED_KEYFILE_PATH"), "0")
        compare(cPreferences.getKeyfilePath("primary"), "")
        compare(harness.reloadedKeyfilePath("primary"), "")
        compare(harness.reloadedKeyfilePath("0f1e"), "")
        compare(cPrimaryVault.keyfilePath, "")
        toggle(box)
        compare(harness.storedSetting("SP_SHOW_LAST_USED_KEYFILE_PATH"), "1")
        compare(harness.reloadedKeyfilePath("primary"), "")
        harness.setHaveKeyfile(false)
        verify(!box.visible)
    }

    function test_checkBoxesToggleOnReturnAndEnter_data() {
        return [{tag: "return", key: Qt.Key_Return}, {tag: "enter", key: Qt.Key_Enter}]
    }
    function test_checkBoxesToggleOnReturnAndEnter(data) {
        const page = open("settings/CustomizeSettings.qml")
        const box = child(page, "showSubtitle")
        const before = cPreferences.showSubtitle
        box.checkBox.forceActiveFocus()
        keyClick(data.key)
        compare(cPreferences.showSubtitle, !before)
        compare(!!harness.reloadedPreference("showSubtitle"), !before)
        compare(box.checked, !before)
        keyClick(data.key)
        compare(cPreferences.showSubtitle, before)
        compare(box.checked, before)
    }

    function test_beta() {
        const page = open("settings/AdvancedSettings.qml")
        const beta = child(page, "enableBetaUpdates")
        verify(beta.visible)
        toggle(beta)
        compare(!!harness.reloadedPreference("enableBetaUpdates"), cPreferences.enableBetaUpdates)
        toggle(child(page, "updateCheckEnabled"))
        verify(!beta.visible)
    }

    // The first page's close icon and Escape close the panel; a page pushed above only goes back.
    function test_thePanelClosesFromItsFirstPage_data() {
        return [{tag: "close icon", key: false}, {tag: "Escape", key: true}]
    }
    function test_thePanelClosesFromItsFirstPage(data) {
        const panel = open("settings/SettingsPage.qml")
        const dismissed = createTemporaryObject(signalSpy, testCase, {target: panel, signalName: "dismissed"})
        const page = panel.panelStack.currentItem
        if (data.key) {
            page.forceActiveFocus()
            keyClick(Qt.Key_Escape)
        } else {
            page.goBack()
        }
        compare(dismissed.count, 1)
        panel.dismissBlocked = true
        page.goBack()
        compare(dismissed.count, 1)
    }

    function test_refusedStoreIsShown() {
        const panel = open("settings/SettingsPage.qml", {openSetting: "security"})
        const page = panel.panelStack.currentItem
        compare(page.objectName, "securitySettings")
        tryVerify(function () { return !page.freshActivation }, 2000, "page shown")
        const box = child(page, "hideSensitive")
        const before = cSecurePreferences.hideSensitive
        compare(box.checked, before)
        compare(child(panel, "notice").text, "")
        harness.refuseStores(true)
        toggle(box)
        compare(cSecurePreferences.hideSensitive, before)
        compare(box.checked, before)
        compare(child(panel, "notice").text, "The setting could not be saved.")
        verify(child(panel, "notice").visible)
    }

    // Every kind of store that can fail says so: a preference the settings
    // file cannot keep, and the proxy's credentials the vault refuses.
    function test_everyRefusedStoreIsShown_data() {
        return [
            {tag: "preference", tab: "general", control: "searchDefaultToAll", text: ""},
            {tag: "proxy user name", tab: "advanced", control: "proxyUsername", text: "proxyuser"},
            {tag: "proxy password", tab: "advanced", control: "proxyPassword", text: "proxypass"}
        ]
    }
    function test_everyRefusedStoreIsShown(data) {
        cPreferences.proxyType = 2
        const panel = open("settings/SettingsPage.qml")
        mouseClick(child(panel, "tab-" + data.tab))
        const page = panel.panelStack.currentItem
        tryVerify(function () { return !page.freshActivation }, 2000, "page shown")
        compare(child(panel, "notice").text, "")
        const control = child(page, data.control)
        if (data.text === "") {
            verify(harness.blockPreferencesFile())
            const before = cPreferences.searchDefaultToAll
            toggle(control)
            compare(cPreferences.searchDefaultToAll, !before)
        } else {
            harness.refuseStores(true)
            typeInto(control, data.text)
            keyClick(Qt.Key_Tab)
            compare(cSecurePreferences.proxyUsername, "")
            verify(!cSecurePreferences.hasProxyPassword)
            verify(!cPreferences.isProxyHasCredentials)
        }
        compare(child(panel, "notice").text, "The setting could not be saved.")
        verify(child(panel, "notice").visible)
    }

    function test_intervalFieldsTakeOnlyTheirPatterns_data() {
        return [
            {tag: "minutes", field: "autolockInterval", key: "autolockInterval", typed: "123456", kept: 1234},
            {tag: "zero refused", field: "autolockInterval", key: "autolockInterval", typed: "05", kept: 5},
            {tag: "seconds", field: "clearClipboardInterval", key: "clearClipboardInterval", typed: "98765", kept: 987}
        ]
    }
    function test_intervalFieldsTakeOnlyTheirPatterns(data) {
        const page = open("settings/SecuritySettings.qml")
        const field = child(page, data.field)
        field.forceActiveFocus()
        field.selectAll()
        keyClick(Qt.Key_Delete)
        typeInto(field, data.typed)
        compare(field.text, String(data.kept))
        child(page, "hideSensitive").checkBox.forceActiveFocus()
        compare(cSecurePreferences[data.key], data.kept)
    }

    // Up at the field's largest number keeps it: the property never gets a
    // number the field itself would refuse.
    function test_upArrowStopsAtTheTop_data() {
        return [
            {tag: "idle minutes", field: "autolockInterval", top: 9999, inactivity: false},
            {tag: "system inactive minutes", field: "inactivityInterval", top: 9999, inactivity: true},
            {tag: "clipboard seconds", field: "clearClipboardInterval", top: 999, inactivity: false}
        ]
    }
    function test_upArrowStopsAtTheTop(data) {
        cSecurePreferences.autoClearClipboard = true
        cSecurePreferences.autolockOnInactivity = data.inactivity
        cSecurePreferences[data.field] = data.top - 1
        const page = open("settings/SecuritySettings.qml")
        const field = child(page, data.field)
        verify(field.visible && field.enabled)
        field.forceActiveFocus()
        keyClick(Qt.Key_Up)
        compare(cSecurePreferences[data.field], data.top)
        compare(field.text, String(data.top))
        keyClick(Qt.Key_Up)
        compare(cSecurePreferences[data.field], data.top)
        compare(field.text, String(data.top))
    }

    function test_downArrowStopsAtOne() {
        const page = open("settings/SecuritySettings.qml")
        const field = child(page, "autolockInterval")
        field.forceActiveFocus()
        field.selectAll()
        keyClick(Qt.Key_Delete)
        typeInto(field, "2")
        keyClick(Qt.Key_Down)
        compare(cSecurePreferences.autolockInterval, 1)
        keyClick(Qt.Key_Down)
        compare(cSecurePreferences.autolockInterval, 1)
        keyClick(Qt.Key_Up)
        compare(cSecurePreferences.autolockInterval, 2)
    }

    function test_idleRowsExcludeEachOther() {
        const page = open("settings/SecuritySettings.qml")
        const idle = child(page, "idleRow")
        const system = child(page, "systemRow")
        verify(idle.checked !== system.checked)
        const was = cSecurePreferences.autolockOnInactivity
        mouseClick(was ? idle : system)
        compare(cSecurePreferences.autolockOnInactivity, !was)
        verify(idle.checked !== system.checked)
    }

    // The password can be typed and stored, but the screens never get it back.
    function test_proxyPasswordIsWrittenButNeverShown() {
        const page = open("settings/NetworkPage.qml")
        const block = child(page, "proxyBlock")
        toggle(block.manualBox)
        compare(cPreferences.proxyType, 2)
        verify(block.passwordField.visible)
        typeInto(block.addressField, "proxy.local:3128")
        typeInto(block.passwordField, "hunter2")
        block.usernameField.forceActiveFocus()
        verify(cSecurePreferences.hasProxyPassword)
        compare(cSecurePreferences.proxyPassword, "")
        compare(block.passwordField.text, "")
        compare(harness.storedSetting("SP_Network_proxyPassword"), "hunter2")
        compare(cPreferences.proxyServerAddress, "proxy.local:3128")
        // Leaving the empty field again keeps the stored password.
        block.passwordField.forceActiveFocus()
        block.usernameField.forceActiveFocus()
        verify(cSecurePreferences.hasProxyPassword)
    }

    function test_pinSetup() {
        harness.reply("master/enable_pin", {success: true})
        const security = open("settings/SecuritySettings.qml")
        toggle(child(security, "pinBox"))
        verify(!child(security, "pinBox").checked)
        const page = stack.currentItem
        compare(page.objectName, "pinSetupPage")
        typeInto(page.firstField, "123")
        typeInto(page.secondField, "123")
        verify(!page.doneButton.enabled)
        verify(child(page, "lengthHint").visible)
        typeInto(page.firstField, "4")
        typeInto(page.secondField, "5")
        verify(page.doneButton.enabled)
        keyClick(Qt.Key_Return)
        compare(child(page, "pinError").text, "PIN mismatch.")
        page.secondField.forceActiveFocus()
        keyClick(Qt.Key_Backspace)
        typeInto(page.secondField, "4")
        keyClick(Qt.Key_Return)
        compare(harness.lastData("master/enable_pin").pin, "7110eda4d09e062aa5e4a390b0a572ac0d2c0220")
        tryCompare(stack, "currentItem", security)
        verify(child(security, "pinBox").checked)
        verify(cSecurePreferences.quickPinEnable)
    }

    // PIN and biometric unlock exclude each other: turning one on while the
    // other is on asks first, the dialog's marker says which one is confirmed,
    // and Cancel leaves both as they were.
    function test_quickUnlockWarningConfirmsTheChoice_data() {
        return [
            {tag: "pin accepted", marker: "pin", accept: true},
            {tag: "pin cancelled", marker: "pin", accept: false},
            {tag: "biometric accepted", marker: "biometric", accept: true},
            {tag: "biometric cancelled", marker: "biometric", accept: false}
        ]
    }
    function test_quickUnlockWarningConfirmsTheChoice(data) {
        const pin = data.marker === "pin"
        cSecurePreferences.biometricEnable = pin
        cSecurePreferences.quickPinEnable = !pin
        const page = open("settings/SecuritySettings.qml")
        const warning = page.warning
        if (pin)
            toggle(page.pinBox)
        else
            page.applyBiometricRule(true)
        tryVerify(function () { return warning.opened }, 2000, "warning open")
        compare(warning.objectName, "warning-" + data.marker)
        const first = pin ? page.bioName : "PIN"
        const second = pin ? "PIN" : page.bioName
        compare(warning.text, "Either " + first + " or " + second + " can be activated at a time. " + first
                + " will be disabled if you enable " + second + ".")
        // The box just checked is unchecked again until the choice is confirmed.
        compare(page.pinBox.checked, !pin)
        compare(page.helloBox.checked, pin)
        // The button row slides its buttons into place; a click before would hit the wrong one.
        const enable = child(warning, "warningEnable")
        const cancel = child(warning, "warningCancel")
        tryVerify(function () { return cancel.mapToItem(null, 0, 0).x >= enable.mapToItem(null, enable.width, 0).x },
                  2000, "buttons in place")
        mouseClick(data.accept ? enable : cancel)
        tryVerify(function () { return !warning.visible }, 2000, "warning closed")
        if (!data.accept) {
            compare(cSecurePreferences.biometricEnable, pin)
            compare(cSecurePreferences.quickPinEnable, !pin)
            compare(stack.currentItem, page)
            compare(page.pinBox.checked, !pin)
            compare(page.helloBox.checked, pin)
        } else if (pin) {
            verify(!cSecurePreferences.biometricEnable)
            verify(!page.helloBox.checked)
            verify(!cSecurePreferences.quickPinEnable)
            tryCompare(stack, "depth", 2)
            compare(stack.currentItem.objectName, "pinSetupPage")
        } else {
            verify(cSecurePreferences.biometricEnable)
            verify(page.helloBox.checked)
            verify(!cSecurePreferences.quickPinEnable)
            verify(!page.pinBox.checked)
            compare(stack.currentItem, page)
        }
        cSecurePreferences.biometricEnable = false
        cSecurePreferences.quickPinEnable = false
    }

    function test_changePasswordMismatchThenFailure() {
        harness.reply("master/change_password", refusal())
        const page = open("changePassword/ChangePasswordPage.qml", {vaultUUID: "primary"})
        let reported = []
        page.passwordChanged.connect(function (ok) { reported.push(ok) })
        typeInto(page.newField, "one two")
        typeInto(page.confirmField, "one too")
        verify(page.doneButton.enabled)
        mouseClick(page.doneButton)
        compare(page.change.error, "Your password and confirmation password do not match.")
        compare(page.change.pageNumber, 0)
        page.confirmField.forceActiveFocus()
        keyClick(Qt.Key_Backspace)
        keyClick(Qt.Key_Backspace)
        typeInto(page.confirmField, "wo")
        keyClick(Qt.Key_Return)
        tryVerify(function () { return page.finished }, 5000)
        compare(page.resultLabel.text, "Problem in changing password.")
        verify(page.resultLabel.visible)
        compare(harness.lastSecret("master/change_password"), "one two")
        mouseClick(child(page, "resultDone"))
        compare(reported, [false])
    }

    // The core's score of the new password shows as a bar and its word; a key
    // file makes the password alone no measure, so the score goes.
    function test_changePasswordShowsTheStrength() {
        harness.reply("master/estimate", {success: true, strength: {score: 1}})
        harness.reply("generator/check_filesize", {success: true})
        const page = open("changePassword/ChangePasswordPage.qml", {vaultUUID: "primary"})
        const label = child(page, "strengthLabel")
        verify(!label.visible)
        const confirm = child(page, "confirmPassword")
        const confirmY = confirm.mapToItem(page, 0, 0).y
        typeInto(page.newField, "ab")
        verify(label.visible)
        // The confirm field stays where it was: a click aimed at it still lands on it.
        waitForRendering(page)
        compare(confirm.mapToItem(page, 0, 0).y, confirmY)
        compare(label.label.text, "Weak")
        compare(child(page, "strengthBar").value, 1)
        harness.reply("master/estimate", {success: true, strength: {score: 4}})
        typeInto(page.newField, "c")
        compare(label.label.text, "Excellent")
        compare(harness.lastSecret("master/estimate"), "abc")
        harness.setDialogAnswer("/keys/my.kelvrakey")
        page.chooseKeyfile()
        verify(!label.visible)
    }

    // While the change runs neither the back icon nor Escape leaves the page;
    // once the result shows, back works again.
    function test_changePasswordCannotBeLeftWhileRunning() {
        harness.heldReply("master/change_password", {success: true, primary_vault: primaryVault()})
        open("settings/GeneralSettings.qml")
        const page = open("changePassword/ChangePasswordPage.qml", {vaultUUID: "primary"})
        const back = child(child(page, "titlebar"), "backButton")
        verify(back.visible)
        typeInto(page.newField, "new pass")
        typeInto(page.confirmField, "new pass")
        keyClick(Qt.Key_Return)
        verify(page.running)
        verify(child(page, "progressColumn").visible)
        verify(!back.visible)
        page.forceActiveFocus()
        keyClick(Qt.Key_Escape)
        page.goBack()
        compare(stack.depth, 2)
        harness.releaseReply()
        tryVerify(function () { return page.finished }, 5000)
        compare(page.resultLabel.text, "Password Changed Successfully.")
        verify(back.visible)
        page.forceActiveFocus()
        keyClick(Qt.Key_Escape)
        tryCompare(stack, "depth", 1)
    }

    function test_removeKeyfileClearsIt() {
        harness.reply("generator/check_filesize", {success: true})
        const page = open("changePassword/ChangePasswordPage.qml", {vaultUUID: "primary"})
        harness.setDialogAnswer("file:///keys/my.kelvrakey")
        page.chooseKeyfile()
        verify(page.change.hasKeyfile)
        compare(page.change.keyfilePath, "/keys/my.kelvrakey")
        verify(child(page, "keyfileBlock").visible)
        page.removeKeyfile()
        verify(!page.change.hasKeyfile)
        compare(page.change.keyfilePath, "")
        compare(page.change.error, "")
    }

    function test_authorizeShowsTheFailure() {
        harness.reply("/verify_password", {success: false})
        const page = open("authenticator/MPAuthenticatorPage.qml")
        verify(!child(page, "keyfileRow").visible)
        let results = []
        page.result.connect(function (ok) { results.push(ok) })
        typeInto(page.passwordField, "wrong")
        keyClick(Qt.Key_Return)
        compare(child(page, "promptError").text, "Incorrect Master Password.")
        verify(page.continueButton.enabled)
        compare(results, [false])
        results = []
        harness.reply("/verify_password", {success: true})
        typeInto(page.passwordField, "x")
        mouseClick(page.continueButton)
        compare(results, [true])
        compare(harness.lastSecret("/verify_password"), "wrongx")
    }

    // The welcome of the upgrade: the product icon above the list, and the
    // password field's own caret, which blinks while the field has the focus.
    function test_upgradeShowsTheIconAndABlinkingCaret() {
        harness.setPrimaryState(0)
        const page = open("setup/UpgradePrevious.qml")
        tryCompare(child(page, "appIcon"), "status", Image.Ready, 2000)
        verify(child(page, "appIcon").sourceSize.width > 0)
        page.passwordField.forceActiveFocus()
        const caret = child(page.passwordField, "caret")
        verify(caret.visible)
        tryVerify(function () { return !caret.visible }, 1500, "caret off")
        tryVerify(function () { return caret.visible }, 1500, "caret on")
        compare(child(page.passwordField, "watermark").text, "Enter Master Password")
        typeInto(page.passwordField, "a")
        verify(!child(page.passwordField, "watermark").visible)
        child(page, "upgradeContinue").forceActiveFocus()
        verify(!caret.visible)
    }

    function test_upgradeIsRefusedOverAPrimaryVault() {
        harness.setPrimaryState(2)
        const page = open("setup/UpgradePrevious.qml")
        typeInto(page.passwordField, "old")
        keyClick(Qt.Key_Return)
        compare(harness.sent("master/upgrade_db5"), 0)
        compare(child(page, "upgradeError").text, "There seems to be an issue in upgrading the data.")
    }

    function test_upgradeWithWrongThenRightPassword() {
        harness.setPrimaryState(0)
        harness.touch("tarnova.db")
        harness.touch("extension.db")
        harness.reply("master/upgrade_db5", refusal(-991))
        const page = open("setup/UpgradePrevious.qml")
        let results = []
        page.result.connect(function (ok) { results.push(ok) })
        typeInto(page.passwordField, "bad")
        keyClick(Qt.Key_Return)
        tryCompare(child(page, "upgradeError"), "text", "Incorrect Password.", 5000)
        verify(harness.fileExists("extension.db"))
        harness.reply("master/upgrade_db5", {success: true, primary_vault: primaryVault()})
        // The refusal leaves the prompt idle again before a second try can start.
        tryVerify(function () { return page.continueButton.visible && page.continueButton.enabled
                                       && !page.base.progressing }, 5000)
        mouseClick(page.continueButton)
        tryCompare(page.base, "progressing", false, 5000)
        tryVerify(function () { return results.length === 1 }, 5000)
        compare(results, [true])
        verify(!harness.fileExists("extension.db"))
        verify(harness.fileExists("tarnova.db.backup"))
        compare(gVaultModel.reloads, 1)
    }

    function test_authorizeShowsTheKeyfileUnlessIgnored_data() {
        return [{tag: "needed", ignore: false, shown: true}, {tag: "ignored", ignore: true, shown: false}]
    }
    function test_authorizeShowsTheKeyfileUnlessIgnored(data) {
        harness.setHaveKeyfile(true)
        const page = open("authenticator/MPAuthenticatorPage.qml", {ignoreKeyfile: data.ignore})
        compare(child(page, "keyfileRow").visible, data.shown)
        harness.setDialogAnswer("file:///keys/k.kelvrakey")
        if (data.shown) {
            mouseClick(child(page, "chooseKeyfile"))
            compare(page.base.keyfilePath, "/keys/k.kelvrakey")
        }
    }

    // A picked key file reaches the prompt as a local path: a file URL is
    // decoded once, a plain path is kept as it is.
    function test_pickedKeyfileBecomesALocalPath_data() {
        return [
            {tag: "file URL", picked: "file:///tmp/my%20keys/k%23.kelvrakey", path: "/tmp/my keys/k#.kelvrakey"},
            {tag: "plain path", picked: "/tmp/my%20keys/a#b.kelvrakey", path: "/tmp/my%20keys/a#b.kelvrakey"}
        ]
    }
    function test_pickedKeyfileBecomesALocalPath(data) {
        harness.setHaveKeyfile(true)
        const page = open("authenticator/MPAuthenticatorPage.qml")
        harness.setDialogAnswer(data.picked)
        mouseClick(child(page, "chooseKeyfile"))
        compare(page.base.keyfilePath, data.path)
        compare(child(page, "promptKeyfile").text, data.path)
    }

    function test_mismatchHelpShowsAfterTheFirstAttempt() {
        harness.setCloudReply({success: false, error_code: -989})
        const page = open("authenticator/PasswordMismatchAuthenticator.qml", {vaultUUID: "primary", cloudDisplayText: "Dropbox"})
        compare(child(page, "description").text,
                "It seems that password of data on Dropbox has been changed lately. Please enter the new password to continue sync.")
        compare(child(page, "summary").text,
                "Please note that after the sync, the Master Password of Kelvra will be changed to the password of the Dropbox.")
        verify(!page.layout.forgotButton.visible)
        typeInto(page.layout.secureField, "remote")
        keyClick(Qt.Key_Return)
        compare(harness.cloudSecrets(), ["remote"])
        compare(child(page, "promptError").text, "Incorrect Password.")
        verify(child(page, "inputColumn").visible)
        verify(page.layout.forgotButton.visible)
        const info = JSON.stringify({cloud_meta: {last_password_changed_time: 1700000000, last_password_changing_device: "Laptop"}})
        harness.reply("sync/get_sync", syncing({isError: true, sync_error_info: info}))
        page.layout.forgotButton.clicked()
        tryCompare(stack, "depth", 2)
        const help = stack.currentItem
        compare(help.objectName, "passwordHelpPage")
        compare(child(help, "changedOn").text, "Changed on Device: Laptop")
        harness.reply("sync/overwrite_cloud", {success: true})
        let results = []
        page.result.connect(function (ok) { results.push(ok) })
        child(help, "overwrite").clicked()
        verify(child(help, "confirmOverwrite").visible)
        child(help, "confirmOverwrite").clicked()
        compare(results, [true])
        compare(harness.lastData("sync/overwrite_cloud").vault_uuid, "primary")
    }

    // Without the time the cloud's password changed, the help is a web page; one that no web
    // browser opens (none does offscreen) is told.
    function test_mismatchHelpPageThatDoesNotOpenIsTold() {
        harness.setCloudReply({success: false, error_code: -989})
        const page = open("authenticator/PasswordMismatchAuthenticator.qml", {vaultUUID: "primary", cloudDisplayText: "Dropbox"})
        typeInto(page.layout.secureField, "remote")
        keyClick(Qt.Key_Return)
        const info = JSON.stringify({cloud_meta: {last_password_changed_time: 0, last_password_changing_device: "Laptop"}})
        harness.reply("sync/get_sync", syncing({isError: true, sync_error_info: info}))
        const told = []
        const tell = function (url) { told.push(url) }
        LinkText.setUnopenedHandler(tell)
        mouseClick(page.layout.forgotButton)
        LinkText.clearUnopenedHandler(tell)
        compare(told, [Links.linkHost + "/help/sync-password-mismatch"])
        compare(stack.depth, 1)
    }

    function test_mismatchSuccessShowsTheDoneColumn() {
        harness.setCloudReply({success: true})
        const page = open("authenticator/PasswordMismatchAuthenticator.qml", {vaultUUID: "primary", isFirstSync: true, cloudDisplayText: "Box"})
        typeInto(page.layout.secureField, "pw")
        keyClick(Qt.Key_Return)
        verify(child(page, "doneColumn").visible)
        verify(!page.layout.visible)
    }

    function test_restoreFailures_data() {
        return [
            {tag: "no folder", dir: "", error: "Error creating temporary files in the system.", sent: 0},
            {tag: "wrong password", dir: "/tmp/restore/", error: "Incorrect Password.", sent: 1}
        ]
    }
    function test_restoreFailures(data) {
        harness.reply("master/validate_restore_vault", refusal())
        const page = open("authenticator/RestoreAuthenticatorPage.qml",
                          {restoreDirectoryPath: data.dir, vaultName: "Work", cloudName: "Dropbox"})
        compare(page.pageTitle, "Restore from Dropbox")
        typeInto(page.layout.secureField, "pw")
        // A click before the page is laid out and enabled would be lost.
        tryVerify(function () { return page.layout.continueButton.visible && page.layout.continueButton.enabled }, 5000)
        waitForRendering(page)
        mouseClick(page.layout.continueButton)
        tryCompare(child(page, "promptError"), "text", data.error, 5000)
        compare(harness.sent("master/validate_restore_vault"), data.sent)
        verify(page.canGoBack)
    }

    // While the downloaded data is checked, neither the page nor the panel around it can be left.
    function test_restoreKeepsThePanelOpenWhileChecking() {
        harness.heldReply("master/validate_restore_vault5", refusal())
        const panel = open("settings/SettingsPage.qml")
        const page = panel.panelStack.push(root + "authenticator/RestoreAuthenticatorPage.qml",
                                           {restoreDirectoryPath: "/tmp/restore/", vaultName: "Work", cloudName: "Box",
                                            isV5Restore: true}, StackView.Immediate)
        tryVerify(function () { return !page.freshActivation }, 2000, "page shown")
        const back = child(child(page, "titlebar"), "backButton")
        verify(back.visible)
        typeInto(page.layout.secureField, "pw")
        keyClick(Qt.Key_Return)
        verify(page.base.progressing)
        verify(panel.dismissBlocked)
        verify(!back.visible)
        keyClick(Qt.Key_Escape)
        compare(panel.panelStack.depth, 2)
        harness.releaseReply()
        tryCompare(page.base, "progressing", false, 5000)
        compare(child(page, "promptError").text, "Incorrect Password.")
        verify(!panel.dismissBlocked)
        verify(back.visible)
    }

    // The export and print pages' check of the master password.
    function test_gateRunsTheActionOnlyAfterTheRightPassword() {
        const gate = Qt.createComponent("qrc:/qml/components/tools/MasterPasswordGate.qml").createObject(testCase, {stack: stack})
        verify(gate.available)
        let runs = 0
        open("settings/LogPage.qml")
        gate.authenticator()(function () { runs += 1 })
        const page = stack.currentItem
        compare(page.objectName, "mpAuthenticatorPage")
        tryVerify(function () { return !page.freshActivation }, 2000, "page shown")
        harness.reply("/verify_password", {success: false})
        typeInto(page.passwordField, "wrong")
        keyClick(Qt.Key_Return)
        compare(runs, 0)
        compare(stack.currentItem, page)
        compare(child(page, "promptError").text, "Incorrect Master Password.")
        harness.reply("/verify_password", {success: true})
        typeInto(page.passwordField, "x")
        keyClick(Qt.Key_Return)
        compare(runs, 1)
        tryCompare(stack, "depth", 1)
        gate.destroy()
    }

    // Biometric unlock is switched off only when the local master password gives way to the remote one.
    function test_mismatchTurnsBiometricUnlockOffAndOnAgain_data() {
        return [
            {tag: "remote password wins", vault: "primary", localLatest: false, off: true},
            {tag: "local password wins", vault: "primary", localLatest: true, off: false},
            {tag: "secondary vault", vault: "5d1b2f0e-8c41-4b7a-9e3d-6a2c0f9b8e17", localLatest: false, off: false}
        ]
    }
    function test_mismatchTurnsBiometricUnlockOffAndOnAgain(data) {
        harness.setCloudReply({success: true})
        cPreferences.encryptedPassword = "00ff,0b5e3a8c-1f7d-4c9e-9a55-2d6f0e4b7c21"
        cSecurePreferences.biometricEnable = true
        const page = open("authenticator/PasswordMismatchAuthenticator.qml",
                          {vaultUUID: data.vault, isLocalLatestPassword: data.localLatest, cloudDisplayText: "Box"})
        compare(page.reenableBioauth, data.off)
        // Opening the page alone keeps biometric unlock and its key.
        verify(cSecurePreferences.biometricEnable)
        compare(cPreferences.encryptedPassword, "00ff,0b5e3a8c-1f7d-4c9e-9a55-2d6f0e4b7c21")
        compare(child(page, "bioAuthRequired").visible, data.off)
        if (data.off)
            compare(child(page, "bioAuthRequired").text,
                    "Windows Hello authentication will be required when a master password is changed.")
        typeInto(page.layout.secureField, "remote")
        keyClick(Qt.Key_Return)
        verify(child(page, "doneColumn").visible)
        tryVerify(function () { return cSecurePreferences.biometricEnable }, 2000)
        verify(!child(page, "bioError").visible)
        cSecurePreferences.errorEnablingBiometric("Windows Hello could not be set up.")
        verify(child(page, "bioError").visible)
        compare(child(page, "bioError").text, "Windows Hello could not be set up.")
        cPreferences.encryptedPassword = ""
    }

    function make(path, properties) {
        const component = Qt.createComponent(root + path)
        compare(component.status, Component.Ready, component.errorString())
        const item = component.createObject(testCase, properties || {})
        verify(item !== null, path)
        return item
    }

    // The shared confirmation of a new password, for the primary vault and for a further one.
    function test_confirmPasswordControl_data() {
        return [
            {tag: "primary", name: "", title: "Confirm Master Password", save: false, button: "Continue"},
            {tag: "secondary", name: "Work", title: "Confirm Vault Password", save: true, button: "Done"}
        ]
    }
    function test_confirmPasswordControl(data) {
        const control = make("changePassword/ConfirmPasswordControl.qml", {vaultName: data.name, visible: false})
        let done = []
        control.done.connect(function (saveMp) { done.push(saveMp) })
        control.visible = true
        verify(control.secureField.activeFocus)
        compare(child(control, "confirmTitle").text, data.title)
        compare(child(control, "saveMpBox").visible, data.save)
        compare(child(control, "saveMpBox").text,
                "Save password of this vault in \"Primary\" Vault as, \"Kelvra Vault-" + data.name + "\" for reference in future.")
        compare(control.doneButton.text, data.button)
        typeInto(control.secureField, "pw")
        compare(control.confirmPassword.length, 2)
        keyClick(Qt.Key_Return)
        compare(done, [])
        control.continueEnable = true
        control.saveMp = data.save
        control.secureField.forceActiveFocus()
        keyClick(Qt.Key_Return)
        compare(done, [data.save])
        control.resetPasswordField()
        compare(control.confirmPassword.length, 0)
        control.destroy()
    }

    // "Change to Default" on an unreachable vault location goes back to the
    // portable folder; a settings file that cannot keep that says so.
    function test_changeToDefaultShowsAnUnsavedRevert_data() {
        return [{tag: "saved", blocked: false}, {tag: "not saved", blocked: true}]
    }
    function test_changeToDefaultShowsAnUnsavedRevert(data) {
        harness.reply("config/change_rootpath", {success: true, primary_vault: primaryVault()})
        const control = make("changePassword/ProgressControl.qml",
                             {error: "Vault location cannot be found change to default location", width: 400})
        const button = child(control, "changeToDefault")
        verify(button.visible)
        if (data.blocked)
            verify(harness.blockPreferencesFile())
        button.clicked()
        compare(harness.sent("config/change_rootpath"), 1)
        compare(child(control, "revertError").visible, data.blocked)
        if (data.blocked)
            compare(child(control, "revertError").text, "The default location could not be saved.")
        control.destroy()
    }

    function test_useKeyFileControl() {
        const control = make("changePassword/UseKeyFileControl.qml", {checkBoxText: "Use a Keyfile"})
        let generated = []
        control.generateKeyfile.connect(function (path) { generated.push(path) })
        const box = child(control, "useKeyFileBox")
        compare(box.text, "Use a Keyfile")
        verify(!child(control, "keyFilePicker").visible)
        box.forceActiveFocus()
        keyClick(Qt.Key_Space)
        verify(control.useKeyFile)
        verify(child(control, "keyFilePicker").visible)
        harness.setDialogAnswer("/keys/new key.kelvrakey")
        child(control, "generateKeyFile").clicked()
        compare(generated, ["/keys/new key.kelvrakey"])
        compare(control.filePath, "file:///keys/new key.kelvrakey")
        compare(child(control, "keyFilePath").text, "/keys/new key.kelvrakey")
        harness.setDialogAnswer("")
        child(control, "generateKeyFile").clicked()
        compare(generated.length, 1)
        harness.setDialogAnswer("/keys/old.kelvrakey")
        child(control, "chooseKeyFile").clicked()
        compare(control.filePath, "/keys/old.kelvrakey")
        control.showPickers = false
        verify(!child(control, "keyFilePicker").visible)
        control.destroy()
        const advanced = make("changePassword/AdvancedOptionsButton.qml")
        compare(advanced.text, "Advanced")
        verify(child(advanced, "forwardIcon").iconText !== "")
        advanced.destroy()
    }

    function test_preSharedKeysOpenAndLeadBack() {
        const page = open("settings/AdvancedSettings.qml")
        child(page, "preSharedKeys").clicked()
        compare(stack.depth, 2)
        const keys = stack.currentItem
        tryVerify(function () { return keys.screen !== null }, 2000, "screen loaded")
        compare(keys.screen.objectName, "SharingSettings")
        compare(keys.screen.pageStack, stack)
        compare(gSharePassphraseModel.retrieved, 1)
        tryVerify(function () { return !keys.freshActivation }, 2000, "page shown")
        keyClick(Qt.Key_Escape)
        tryCompare(stack, "depth", 1)
        child(page, "preSharedKeys").clicked()
        tryVerify(function () { return stack.depth === 2 && !stack.currentItem.freshActivation }, 2000)
        mouseClick(child(child(stack.currentItem, "titlebar"), "backButton"))
        tryCompare(stack, "depth", 1)
    }

    // The management screens live with the item screens; without them the buttons are off.
    // The category management is registered; the template management is not yet.
    function test_manageButtonsNeedTheirScreens() {
        const page = open("settings/CustomizeSettings.qml")
        verify(child(page, "categoriesButton").enabled)
        verify(!child(page, "templatesButton").enabled)
    }

    // Erasing everything asks for the master password, then for a confirmation,
    // and the panel hands the choice on to the main stack.
    function test_eraseEverything_data() {
        return [
            {tag: "keep backups", removeBackups: false, refusal: ""},
            {tag: "with backups", removeBackups: true, refusal: ""},
            {tag: "refused", removeBackups: false, refusal: "The vaults could not be erased."}
        ]
    }
    function test_eraseEverything(data) {
        gVaultModel.refuseErase(data.refusal)
        const panel = open("settings/SettingsPage.qml")
        let handedOn = []
        panel.eraseAllData.connect(function (removeBackups) { handedOn.push(removeBackups) })
        mouseClick(child(panel, "tab-advanced"))
        const page = panel.panelStack.currentItem
        compare(page.objectName, "advancedSettings")
        tryVerify(function () { return !page.freshActivation }, 2000, "page shown")
        page.eraseEverything()
        const prompt = panel.panelStack.currentItem
        compare(prompt.objectName, "mpAuthenticatorPage")
        tryVerify(function () { return !prompt.freshActivation }, 2000, "prompt shown")
        harness.reply("/verify_password", {success: false})
        typeInto(prompt.passwordField, "bad")
        keyClick(Qt.Key_Return)
        const confirm = child(page, "eraseConfirm")
        verify(!confirm.opened)
        compare(gVaultModel.erasesAsked(), [])
        harness.reply("/verify_password", {success: true})
        typeInto(prompt.passwordField, "x")
        keyClick(Qt.Key_Return)
        tryCompare(panel.panelStack, "depth", 1)
        tryVerify(function () { return confirm.opened })
        const box = child(confirm, "confirmCheckbox")
        if (data.removeBackups)
            box.checked = true
        mouseClick(child(confirm, "acceptButton"))
        compare(gVaultModel.erasesAsked(), [data.removeBackups])
        tryVerify(function () { return !confirm.visible })
        compare(handedOn, data.refusal === "" ? [data.removeBackups] : [])
        compare(child(page, "locationError").text, data.refusal)
    }

    // With the program's vault list over the scripted core: the confirmed
    // erase reaches the core, and the core's refusal shows on the page.
    function test_eraseEverythingReachesTheCore_data() {
        return [{tag: "erased", success: true}, {tag: "refused", success: false}]
    }
    function test_eraseEverythingReachesTheCore(data) {
        harness.useVaultList()
        harness.reply("master/erase_all", {success: data.success})
        harness.reply("/verify_password", {success: true})
        const panel = open("settings/SettingsPage.qml")
        let handedOn = []
        panel.eraseAllData.connect(function (removeBackups) { handedOn.push(removeBackups) })
        mouseClick(child(panel, "tab-advanced"))
        const page = panel.panelStack.currentItem
        tryVerify(function () { return page.objectName === "advancedSettings" && !page.freshActivation }, 2000)
        page.eraseEverything()
        const prompt = panel.panelStack.currentItem
        tryVerify(function () { return !prompt.freshActivation }, 2000, "prompt shown")
        typeInto(prompt.passwordField, "x")
        keyClick(Qt.Key_Return)
        tryCompare(panel.panelStack, "depth", 1)
        const confirm = child(page, "eraseConfirm")
        tryVerify(function () { return confirm.opened })
        compare(harness.sent("master/erase_all"), 0)
        mouseClick(child(confirm, "acceptButton"))
        // The erase starts on a later turn of the event loop, after its announcement.
        tryVerify(function () { return harness.sent("master/erase_all") === 1 }, 5000, "erase sent")
        compare(harness.sent("sync/erase_all"), 1)
        tryVerify(function () { return !gVaultModel.erasingEverything }, 5000, "erase ended")
        compare(handedOn, data.success ? [false] : [])
        compare(child(page, "locationError").text, data.success ? "" : "The vaults could not be erased.")
        compare(child(page, "locationError").visible, !data.success)
        compare(cPrimaryVault.state, data.success ? KelvraEnum.VaultState_None : KelvraEnum.VaultState_Ready)
    }

    function test_websiteIconsAskBeforeTurningOn() {
        cSecurePreferences.useFavIcon = false
        const page = open("settings/CustomizeSettings.qml")
        const box = child(page, "useFavIcon")
        const dialog = child(page, "iconsConfirm")
        toggle(box)
        verify(dialog.opened || dialog.visible)
        verify(!cSecurePreferences.useFavIcon)
        dialog.reject()
        verify(!box.checked)
        verify(!cSecurePreferences.useFavIcon)
        toggle(box)
        dialog.accept()
        verify(cSecurePreferences.useFavIcon)
        compare(harness.storedSetting("SP_USE_FAV_URL_ICONS_NEW"), "1")
        tryVerify(function () { return !dialog.visible })
        toggle(box)
        verify(!cSecurePreferences.useFavIcon)
        verify(!dialog.opened)
    }

    // The line under "Use Website Icons" follows the fetcher's reports while icons are on.
    function test_websiteIconStatusLine_data() {
        return [
            {tag: "sites without an icon", on: true, report: {total: 5, notFound: 2, downloaded: 3},
             text: "Icons not found for 2 sites."},
            {tag: "every icon fetched", on: true, report: {total: 5, notFound: 0, downloaded: 5}, text: ""},
            {tag: "nothing to fetch", on: true, report: {total: 0, notFound: 0, downloaded: 0}, text: ""},
            {tag: "no connection", on: true, report: null,
             text: "No internet connectivity. Kelvra will automatically set website icons when it connects to the internet."},
            {tag: "icons off", on: false, report: {total: 5, notFound: 2, downloaded: 3}, text: ""}
        ]
    }
    function test_websiteIconStatusLine(data) {
        cSecurePreferences.useFavIcon = data.on
        const page = open("settings/CustomizeSettings.qml")
        compare(cFaviconHandler.statusAsked, data.on ? 1 : 0)
        const line = child(page, "iconStatus")
        // An earlier report must not outlive a later one that clears the line.
        cFaviconHandler.faviconErrorOccured({})
        if (data.report === null)
            cFaviconHandler.faviconErrorOccured({})
        else
            cFaviconHandler.faviconFinished(data.report)
        compare(line.visible, data.text !== "")
        if (data.text !== "")
            compare(line.text, data.text)
        // Sites left without an icon are offered a new look-up of every site's icon.
        const retry = child(page, "retryIcons")
        compare(retry.visible, data.on && !!data.report && data.report.notFound > 0)
        if (!retry.visible)
            return
        const asked = cFaviconHandler.retriesAsked
        cFaviconHandler.retryReply = {success: false}
        mouseClick(retry)
        cFaviconHandler.retryReply = {}
        compare(cFaviconHandler.retriesAsked, asked + 1)
        compare(line.text, data.text)
        verify(line.visible && retry.visible)
        cFaviconHandler.retryReply = {success: true}
        mouseClick(retry)
        cFaviconHandler.retryReply = {}
        compare(cFaviconHandler.retriesAsked, asked + 2)
        verify(!line.visible)
    }

    // The dark theme needs the modern style: its box shows once the page is
    // opened again after "Modern" was chosen, and its state is kept.
    function test_darkThemeComesWithTheModernTheme() {
        cPreferences.appTheme = 0
        cPreferences.useDarkTheme = false
        let page = open("settings/CustomizeSettings.qml")
        const themeBox = child(page, "themeBox")
        verify(!child(page, "useDarkTheme").visible)
        themeBox.forceActiveFocus()
        keyClick(Qt.Key_Space)
        tryVerify(function () { return themeBox.popup.opened }, 2000, "list open")
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Return)
        tryVerify(function () { return !themeBox.popup.visible }, 2000, "list closed")
        waitForRendering(page)
        compare(harness.reloadedPreference("appTheme"), 1)
        verify(child(page, "restartComment").visible)
        verify(!child(page, "useDarkTheme").visible)
        stack.clear(StackView.Immediate)
        page = open("settings/CustomizeSettings.qml")
        const dark = child(page, "useDarkTheme")
        verify(dark.visible)
        verify(!dark.checked)
        toggle(dark)
        verify(cPreferences.useDarkTheme)
        verify(!!harness.reloadedPreference("useDarkTheme"))
        stack.clear(StackView.Immediate)
        page = open("settings/CustomizeSettings.qml")
        verify(child(page, "useDarkTheme").checked)
    }

    // The Network page opened from the first vault's set-up says so when a
    // proxy setting cannot be kept, as the settings panel does.
    function test_networkPageFromTheSetupShowsARefusedStore_data() {
        return [
            {tag: "vault setting", field: "usernameField", text: "proxyuser"},
            {tag: "preference", field: "addressField", text: "127.0.0.1:3128"}
        ]
    }
    function test_networkPageFromTheSetupShowsARefusedStore(data) {
        cPreferences.proxyType = 2
        const setup = open("setup/AddVault.qml")
        tryVerify(function () { return setup.contentReady }, 5000, "choices loaded")
        mouseClick(child(setup, "networkSettingsFooter"))
        tryCompare(stack, "depth", 2)
        const page = stack.currentItem
        compare(page.objectName, "networkPage")
        tryVerify(function () { return !page.freshActivation }, 2000, "page shown")
        compare(page.notice.text, "")
        if (data.field === "usernameField")
            harness.refuseStores(true)
        else
            verify(harness.blockPreferencesFile())
        const block = child(page, "proxyBlock")
        typeInto(block[data.field], data.text)
        keyClick(Qt.Key_Tab)
        compare(page.notice.text, "The setting could not be saved.")
        verify(page.notice.visible)
    }

    function test_hotkeyBackspaceClearsIt() {
        cPreferences.globalShortcutHelperText = "K"
        cPreferences.globalShortcutHelperKey = Qt.Key_K
        const page = open("settings/GeneralSettings.qml")
        const field = child(page, "hotkeyField")
        compare(field.text, "Ctrl + Alt + K")
        field.forceActiveFocus()
        keyClick(Qt.Key_Backspace)
        compare(cPreferences.globalShortcutHelperText, "")
        compare(cPreferences.globalShortcutHelperKey, 0)
        verify(!field.activeFocus)
        field.forceActiveFocus()
        keyClick(Qt.Key_J)
        compare(cPreferences.globalShortcutHelperKey, Qt.Key_J)
        compare(cPreferences.globalShortcutHelperText, "J")
        compare(harness.reloadedPreference("globalShortcutHelperText"), "J")
    }

    // Biometric unlock goes off only when the change starts; a change that never
    // happens keeps it and its key, a refused one sets it up again.
    function test_biometricUnlockAroundAChange_data() {
        return [
            {tag: "changed", change: true, accepted: true},
            {tag: "refused", change: true, accepted: false},
            {tag: "left without a change", change: false}
        ]
    }
    function test_biometricUnlockAroundAChange(data) {
        const key = "00ff,0b5e3a8c-1f7d-4c9e-9a55-2d6f0e4b7c21"
        harness.reply("master/change_password", data.accepted ? {success: true, primary_vault: primaryVault()}
                                                             : refusal())
        cPreferences.encryptedPassword = key
        cSecurePreferences.biometricEnable = true
        const page = open("changePassword/ChangePasswordPage.qml", {vaultUUID: "primary"})
        verify(page.reenableBioauth)
        verify(cSecurePreferences.biometricEnable)
        compare(cPreferences.encryptedPassword, key)
        verify(child(page, "bioNotice").visible)
        if (data.change) {
            typeInto(page.newField, "new")
            typeInto(page.confirmField, "new")
            keyClick(Qt.Key_Return)
            tryVerify(function () { return page.finished }, 5000)
            if (data.accepted)
                compare(page.resultLabel.text, "Password Changed Successfully.")
            tryVerify(function () { return cSecurePreferences.biometricEnable }, 2000)
        } else {
            keyClick(Qt.Key_Escape)
            verify(cSecurePreferences.biometricEnable)
            compare(cPreferences.encryptedPassword, key)
        }
        cPreferences.encryptedPassword = ""
    }

    function test_logsArePushedAndCopied() {
        cSecurePreferences.extensionLoggingEnabled = true
        const page = open("settings/AdvancedSettings.qml")
        child(page, "showLogs").clicked()
        compare(stack.currentItem.objectName, "logPage")
        compare(stack.depth, 2)
        keyClick(Qt.Key_Escape)
        compare(stack.depth, 1)
    }
}
