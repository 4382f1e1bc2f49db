import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import "../../controls/prefs"
import "../../globals"

// The security settings: master password, auto-lock, quick unlock, clipboard
// and display. Every change goes at once to the secure preferences.
SettingsPageBase {
    id: page
    objectName: "securitySettings"
    pageTitle: qsTr("Security")
    canGoBack: true

    readonly property string bioName: cLoginAuthManager.biometericInfo.name || ""
    property string bioError: ""
    readonly property alias helloBox: helloBox
    readonly property alias pinBox: pinBox
    readonly property alias warning: warning

    Connections {
        target: cSecurePreferences
        function onErrorEnablingBiometric(message) { page.bioError = message }
        function onQuickPinEnableChanged(value) {
            if (value)
                pinBox.checked = true
        }
    }

    function pushPinSetup() {
        pageStack.push(Qt.resolvedUrl("PinSetupPage.qml"))
    }

    function changeMasterPassword() {
        const confirm = pageStack.push(Qt.resolvedUrl("../authenticator/MPAuthenticatorPage.qml"))
        confirm.result.connect(function (success) {
            if (!success)
                return
            pageStack.pop()
            const change = pageStack.push(Qt.resolvedUrl("../changePassword/ChangePasswordPage.qml"), {
                vaultUUID: "primary", haveKeyfile: cPrimaryVault.haveKeyFile, keyfilePath: cPrimaryVault.keyfilePath})
            change.passwordChanged.connect(function () { page.pageStack.pop(page) })
        })
    }

    Label { text: qsTr("Master Password"); font.bold: true }
    Button {
        objectName: "changeMasterPassword"
        text: qsTr("Change Master Password")
        onClicked: page.changeMasterPassword()
        Keys.onReturnPressed: page.changeMasterPassword()
        Keys.onEnterPressed: page.changeMasterPassword()
    }
    Label {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        text: gVaultModel.vaultCount > 1
              ? qsTr("Changes password of the \"%1\" vault which acts as Master Password of Kelvra.").arg(qsTr("Primary"))
              : qsTr("Changes the Master Password of Kelvra.")
    }
    SettingsCheckbox {
        objectName: "showLastUsedKeyfilePath"
        visible: cPrimaryVault.haveKeyFile
        text: qsTr("Remember the location of last used keyfile.")
        target: cSecurePreferences
        key: "showLastUsedKeyfilePath"
        onToggled: {
            if (!cSecurePreferences.showLastUsedKeyfilePath) {
                cPreferences.clearKeyfilePaths()
                cPrimaryVault.setKeyfilePath("")
            }
        }
    }

    Label { text: qsTr("Autolock When"); font.bold: true }
    SettingsCheckbox { objectName: "autoLockMainWindowClosed"; text: qsTr("Main Window is Closed"); target: cSecurePreferences; key: "autoLockMainWindowClosed" }
    SettingsCheckbox { objectName: "autoLockSystemSleep"; text: qsTr("System Sleeps"); target: cSecurePreferences; key: "autoLockSystemSleep" }
    SettingsCheckbox {
        objectName: "autoLockScreensaver"; text: qsTr("Screensaver Activated"); target: cSecurePreferences; key: "autoLockScreensaver"
        visible: cDeviceInfo.isScreenSaverNotificationAvailable
    }
    SettingsCheckbox {
        objectName: "autoLockFastUserSwitch"; text: qsTr("Fast User Switching"); target: cSecurePreferences; key: "autoLockFastUserSwitch"
        visible: cDeviceInfo.isFastUserNotificationAvailable
    }
    SettingsCheckbox {
        objectName: "autoLockSystemGetsLocked"; text: qsTr("System Gets Locked"); target: cSecurePreferences; key: "autoLockSystemGetsLocked"
        visible: cDeviceInfo.isSystemLockNotificationAvailable
    }
    RowLayout {
        RadioButton {
            id: idleRow
            objectName: "idleRow"
            text: qsTr("Kelvra is idle for")
            checked: !cSecurePreferences.autolockOnInactivity
            onToggled: cSecurePreferences.autolockOnInactivity = !checked
        }
        MinutesField {
            objectName: "autolockInterval"
            visible: idleRow.checked
            target: cSecurePreferences
            key: "autolockInterval"
        }
        Label { visible: idleRow.checked; text: cSecurePreferences.autolockInterval > 1 ? qsTr("Minutes") : qsTr("Minute") }
    }
    RowLayout {
        RadioButton {
            id: systemRow
            objectName: "systemRow"
            text: qsTr("System Inactive for")
            checked: cSecurePreferences.autolockOnInactivity
            onToggled: cSecurePreferences.autolockOnInactivity = checked
        }
        MinutesField {
            objectName: "inactivityInterval"
            visible: systemRow.checked
            target: cSecurePreferences
            key: "inactivityInterval"
        }
        Label { visible: systemRow.checked; text: cSecurePreferences.inactivityInterval > 1 ? qsTr("Minutes") : qsTr("Minute") }
    }

    Label { text: qsTr("Quick Unlock"); font.bold: true }
    PrefsCheckbox {
        id: helloBox
        objectName: "helloBox"
        text: page.bioName
        visible: page.bioName !== "" && !cVersionInfo.isPortable
        enabled: cLoginAuthManager.biometricAvailable()
        summary: enabled ? (cLoginAuthManager.biometericInfo.description || "")
                         : qsTr("%1 isn't enabled on this device. %2").arg(page.bioName).arg(
                               "<a href=\"" + Links.linkHost + "/help/biometrics\">" + qsTr("Learn more") + "</a>")
        checked: cSecurePreferences.biometricEnable
        onToggled: page.applyBiometricRule(checkBox.checked)
    }
    Label {
        objectName: "bioError"
        visible: page.bioError !== ""
        text: page.bioError
        color: Theme.errorColor
    }
    Label {
        objectName: "bioStatus"
        visible: page.bioName !== "" && cSecurePreferences.biometricEnable && helloBox.visible
        text: cPreferences.encryptedPassword !== ""
              ? qsTr("You can always use %1 to unlock Kelvra. Please make sure you never forget your master password.").arg("Windows Hello")
              : qsTr("Master password is required every time you restart Kelvra.")
    }
    PrefsCheckbox {
        id: pinBox
        objectName: "pinBox"
        text: qsTr("PIN")
        summary: qsTr("Unlocks Kelvra using the PIN, only when the app is running in the background. Otherwise, the master password is required.")
        checked: cSecurePreferences.quickPinEnable
        onToggled: page.applyPinRule(checkBox.checked)
    }
    Button {
        objectName: "changePin"
        visible: pinBox.checked
        text: qsTr("Change PIN")
        onClicked: page.pushPinSetup()
    }

    function applyBiometricRule(on) {
        bioError = ""
        if (cSecurePreferences.biometricEnable === on)
            return
        if (on && cSecurePreferences.quickPinEnable) {
            helloBox.checked = false
            openWarning("biometric", qsTr("PIN"), bioName)
            return
        }
        cSecurePreferences.biometricEnable = on
        helloBox.checked = Qt.binding(function () { return cSecurePreferences.biometricEnable })
    }

    function applyPinRule(on) {
        if (on && cSecurePreferences.biometricEnable) {
            pinBox.checked = false
            openWarning("pin", bioName, qsTr("PIN"))
        } else if (on) {
            pinBox.checked = false
            pushPinSetup()
        } else {
            cSecurePreferences.quickPinEnable = false
        }
    }

    function openWarning(marker, first, second) {
        warning.objectName = "warning-" + marker
        warning.text = qsTr("Either %1 or %2 can be activated at a time. %1 will be disabled if you enable %2.").arg(first).arg(second)
        warning.open()
    }

    Dialog {
        id: warning
        property string text: ""
        title: qsTr("Warning")
        modal: true
        anchors.centerIn: parent
        // A width of its own: taken from the buttons' row, which follows it, it loops.
        width: 300 + leftPadding + rightPadding
        Label { width: 300; wrapMode: Text.WordWrap; text: warning.text }
        footer: DialogButtonBox {
            Button { objectName: "warningEnable"; text: qsTr("Enable"); DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
            Button { objectName: "warningCancel"; text: qsTr("Cancel"); DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
        }
        onAccepted: {
            if (objectName === "warning-biometric") {
                cSecurePreferences.quickPinEnable = false
                pinBox.checked = false
                cSecurePreferences.biometricEnable = true
                helloBox.checked = Qt.binding(function () { return cSecurePreferences.biometricEnable })
            } else {
                helloBox.checked = false
                cSecurePreferences.biometricEnable = false
                page.pushPinSetup()
            }
        }
    }

    Label { text: qsTr("Clipboard"); font.bold: true }
    RowLayout {
        SettingsCheckbox {
            id: clipboardBox
            objectName: "autoClearClipboard"
            text: qsTr("Clear Content After")
            target: cSecurePreferences
            key: "autoClearClipboard"
            Layout.fillWidth: false
        }
        MinutesField {
            objectName: "clearClipboardInterval"
            enabled: clipboardBox.checked
            pattern: "[1-9]\\d{0,2}"
            writeOnEdit: false
            target: cSecurePreferences
            key: "clearClipboardInterval"
        }
        Label { text: qsTr("Seconds") }
    }

    Label { text: qsTr("Display"); font.bold: true }
    SettingsCheckbox {
        objectName: "hideSensitive"
        text: qsTr("Hide Sensitive")
        summary: qsTr("Once enabled, all the sensitive fields will be concealed by bullets.")
        target: cSecurePreferences
        key: "hideSensitive"
    }
}
