import QtQuick 2.12
import QtQuick.Controls 2.3
import QtQuick.Window 2.2
import QtTest 1.2
import Kelvra 1.0

TestCase {
    id: testCase
    name: "LoginScreens"
    when: windowShown
    visible: true
    width: 800
    height: 600

    property var pageComponent: Qt.createComponent("qrc:/qml/components/login/LoginPage.qml")

    function typeText(text) {
        for (let i = 0; i < text.length; ++i)
            keyClick(text.charAt(i))
    }

    function createPage(properties) {
        const props = properties || {}
        props.width = 800
        props.height = 600
        const page = createTemporaryObject(pageComponent, testCase, props)
        verify(page !== null, pageComponent.errorString())
        tryCompare(page.authenticatorLoader, "status", Loader.Ready)
        return page
    }

    function screenOf(page) { return page.authenticatorLoader.item }

    // The loader replaces the screen object, so the name is read afresh each time.
    function waitForScreen(page, name, timeout) {
        tryVerify(function () { return screenOf(page) !== null && screenOf(page).objectName === name }, timeout || 5000,
                  "screen " + name)
    }

    function init() { harness.reset() }

    function test_wrongThenRightMasterPassword() {
        harness.lock()
        const page = createPage()
        const screen = screenOf(page)
        compare(screen.objectName, "masterPasswordScreen")
        compare(page.state, "moveIn")
        compare(page.standbyLoader.status, Loader.Null)
        verify(screen.passwordField.activeFocus)
        verify(!page.unlockButton.enabled)
        verify(page.unlockButton.visible)
        compare(page.unlockButton.text, "Unlock")
        verify(!screen.keyfileField.visible)

        typeText("wrong")
        verify(page.unlockButton.enabled)
        verify(screen.passwordField.text.indexOf("wrong") < 0)
        keyClick(Qt.Key_Return)
        tryCompare(screen.errorLabel, "visible", true)
        compare(screen.errorLabel.text, "Incorrect Master Password.")
        compare(harness.lastSecret("master/open"), "wrong")
        verify(!screen.passwordField.visible)
        verify(!page.unlockButton.visible)
        compare(screen.passwordField.text, "")
        compare(harness.primaryState(), KelvraEnum.VaultState_Locked)

        // The message goes after one second and the empty field is back.
        harness.advanceClock(1000)
        verify(!screen.errorLabel.visible)
        verify(screen.passwordField.visible)
        verify(page.unlockButton.visible)
        verify(!page.unlockButton.enabled)

        screen.passwordField.forceActiveFocus()
        typeText("correct horse")
        mouseClick(page.unlockButton)
        tryCompare(page, "state", "moveOut")
        compare(harness.lastSecret("master/open"), "correct horse")
        compare(harness.primaryState(), KelvraEnum.VaultState_Ready)
    }

    function test_busyWhileRunningHidesTheButton() {
        harness.lock()
        const page = createPage()
        verify(!page.busyIndicator.visible)
        cLoginAuthManager.authenticator.running = true
        verify(page.busyIndicator.visible)
        verify(!page.unlockButton.visible)
        verify(!screenOf(page).passwordField.enabled)
        cLoginAuthManager.authenticator.running = false
        verify(page.unlockButton.visible)
    }

    function test_capsLockWarningAfterAFailedPassword() {
        harness.setCapsLock(true)
        harness.lock()
        const page = createPage()
        typeText("wrong")
        keyClick(Qt.Key_Enter)
        tryCompare(page.capsLockPopup, "opened", true)
        compare(page.capsLockPopup.title, "Caps Lock is On")
    }

    // A remembered key file that is gone leaves the field empty and the button
    // off until a file is chosen; the dialog counts as a window over the page.
    function test_keyFileIsChosenBeforeUnlocking() {
        harness.setKeyFile(true, "/nonexistent/old.kelvrakey")
        harness.lock()
        const page = createPage()
        const screen = screenOf(page)
        verify(screen.keyfileField.visible)
        compare(screen.keyfileField.text, "")
        typeText("correct horse")
        verify(!page.unlockButton.enabled)

        harness.setDialogAnswer(harness.existingFile())
        mouseClick(screen.keyfileField)
        compare(screen.keyfileField.text, "Keyfile in Use")
        verify(harness.dialogSawWindowOpen())
        verify(!cLoginAuthManager.externalWindowOpened)
        verify(page.unlockButton.enabled)
        mouseClick(page.unlockButton)
        tryCompare(page, "state", "moveOut")
        compare(harness.lastKeyfile(), harness.existingFile())
    }

    function test_rememberedKeyFileIsUsed() {
        harness.setKeyFile(true, harness.existingFile())
        harness.lock()
        const page = createPage()
        const screen = screenOf(page)
        compare(screen.keyfileField.text, "Keyfile in Use")
        typeText("correct horse")
        verify(page.unlockButton.enabled)
    }

    function test_pinTriesAndTheMasterPasswordStandby() {
        harness.enablePin()
        harness.lock()
        const page = createPage()
        let screen = screenOf(page)
        compare(screen.objectName, "pinScreen")
        tryCompare(page.standbyLoader, "status", Loader.Ready)
        compare(page.standbyLoader.item.objectName, "masterPasswordStandby")

        typeText("9999")
        keyClick(Qt.Key_Return)
        compare(screen.errorLabel.text, "Try Again")
        verify(!screen.pinField.visible)
        compare(screen.pinField.text, "")
        harness.advanceClock(1000)
        verify(screen.pinField.visible)
        screen.pinField.forceActiveFocus()
        typeText("1234")
        keyClick(Qt.Key_Return)
        tryCompare(page, "state", "moveOut")
        compare(harness.sent("master/unlock_pin"), 2)
    }

    function test_masterPasswordStandbyButton() {
        harness.enablePin()
        harness.lock()
        const page = createPage()
        tryCompare(page.standbyLoader, "status", Loader.Ready)
        mouseClick(page.standbyLoader.item)
        waitForScreen(page, "masterPasswordScreen")
        compare(page.standbyLoader.status, Loader.Null)
    }

    // The platform authenticator approves: the prompt's screen shows while it
    // is open, then the vaults open.
    function test_helloApproves() {
        harness.enableBiometrics("approve")
        harness.lock()
        compare(harness.sent("master/lock_opened"), 1)
        const page = createPage()
        tryCompare(page.standbyLoader, "status", Loader.Ready)
        const standby = page.standbyLoader.item
        compare(standby.objectName, "helloStandby")
        cLoginAuthManager.externalWindowOpened = true
        verify(!page.standbyLoader.enabled)
        verify(!standby.enabled)
        cLoginAuthManager.externalWindowOpened = false
        verify(standby.enabled)
        mouseClick(standby)
        compare(screenOf(page).objectName, "helloScreen")
        compare(screenOf(page).promptLabel.text, "Unlock using Windows Hello")
        verify(page.busyIndicator.visible)
        verify(!page.unlockButton.visible)
        tryCompare(page, "state", "moveOut", 10000)
        compare(harness.sent("master/unlock_opened"), 1)
    }

    function test_helloDeniedFallsBackByTheShortcut() {
        harness.enableBiometrics("deny")
        harness.lock()
        const page = createPage()
        tryCompare(page.standbyLoader, "status", Loader.Ready)
        // Window shortcuts count only in the window in front.
        testCase.Window.window.requestActivate()
        tryVerify(function () { return testCase.Window.active })
        compare(harness.sent("master/lock_closed"), 0)
        keyClick(Qt.Key_Period, Qt.ControlModifier)
        // The refusal closes the vaults and leaves only the master password.
        tryVerify(function () { return page.standbyLoader.status === Loader.Null }, 10000)
        waitForScreen(page, "masterPasswordScreen")
        compare(harness.sent("master/lock_closed"), 2)
        compare(page.state, "moveIn")
    }

    function test_portableBarOnlyInTheMainWindow() {
        harness.lock()
        const page = createPage()
        verify(page.portableBar.visible)
        const location = findChild(page.portableBar, "dataLocation")
        compare(location.text, cPreferences.rootDataLocation)
        const helperPage = createPage({ isHelper: true })
        verify(!helperPage.portableBar.visible)
        compare(screenOf(helperPage).isForHelper, true)
    }
}
