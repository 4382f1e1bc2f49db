import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0
import "../../globals"
import "../../globals/links.js" as LinkText
import "../settings"

// Resolves a password that differs between a vault and its remote copy.
SettingsPageBase {
    id: page
    objectName: "passwordMismatchPage"
    pageTitle: authenticator.base.title
    focusedControl: layout.secureField

    property string vaultUUID: "primary"
    property string cloudDisplayText: ""
    property string userDisplayText: ""
    property bool isKeyFileRequired: false
    property bool isLocalLatestPassword: false
    property bool isFirstSync: false
    property int validateCount: 0
    property bool checking: false
    property bool reenableBioauth: false
    property string bioError: ""
    // The local master password gives way to the remote copy's.
    readonly property bool masterPasswordChanges: primary && !isLocalLatestPassword
    readonly property bool primary: vaultUUID === "primary" || vaultUUID === ""
    readonly property var base: authenticator.base
    readonly property alias authenticator: authenticator
    readonly property alias layout: layout

    signal result(bool authenticatedResult)

    PasswordMismatchAuthenticator {
        id: authenticator
        onAuthenticatedChanged: {
            page.checking = false
            if (!authenticated)
                return
            // The hidden password field would keep the keys, and Enter would check the password
            // again, which the resolved copy no longer opens with.
            doneButton.forceActiveFocus()
            if (page.reenableBioauth)
                reenableTimer.start()
        }
    }

    // The protected key was made from the old password: biometric unlock is off
    // while the password changes and set up again after it, which prompts the user.
    Timer {
        id: reenableTimer
        interval: 0
        onTriggered: cSecurePreferences.biometricEnable = true
    }
    Connections {
        target: cSecurePreferences
        function onErrorEnablingBiometric(error) { page.bioError = error }
    }
    // A refused check changes no password: biometric unlock is set up again.
    Connections {
        target: page.base
        function onErrorChanged() {
            if (page.reenableBioauth && page.base.error !== "" && !cSecurePreferences.biometricEnable)
                reenableTimer.start()
        }
    }

    Component.onCompleted: {
        authenticator.vaultUUID = vaultUUID
        base.hasKeyfile = isKeyFileRequired
        const cloud = cloudDisplayText
        if (isFirstSync)
            base.description = isKeyFileRequired
                    ? qsTr("Kelvra has found an existing data on %1. Please provide the password and Keyfile of data to continue.").arg(cloud)
                    : qsTr("Kelvra has found an existing data on %1. Please provide the password of data to continue.").arg(cloud)
        else
            base.description = isKeyFileRequired
                    ? qsTr("It seems that password of data on %1 has been changed lately. Please provide the new password and Keyfile to continue sync.").arg(cloud)
                    : qsTr("It seems that password of data on %1 has been changed lately. Please enter the new password to continue sync.").arg(cloud)
        base.password = layout.password
        reenableBioauth = masterPasswordChanges && cSecurePreferences.biometricEnable
                          && cPreferences.encryptedPassword !== ""
    }

    function summary() {
        const cloud = cloudDisplayText
        const name = primary ? "" : gVaultModel.getVaultNameForUUID(vaultUUID)
        if (isLocalLatestPassword)
            return primary ? qsTr("Please note that after the sync, the password of data on %1 will be changed to the Master Password of Kelvra.").arg(cloud)
                           : qsTr("Please note that after the sync, the password of data on %1 will be changed to password of \"%2\" vault.").arg(cloud).arg(name)
        return primary ? qsTr("Please note that after the sync, the Master Password of Kelvra will be changed to the password of the %1.").arg(cloud)
                       : qsTr("Please note that after the sync, the password of your vault \"%1\" will be changed to the password of the %2.").arg(name).arg(cloud)
    }

    function showHelp() {
        const json = authenticator.cloudRememberPasswordHelpJSON()
        if (authenticator.cloudPasswordTimeAvailable) {
            const help = pageStack.push(Qt.resolvedUrl("PasswordHelpPage.qml"), {cloudName: cloudDisplayText, helpJsonString: json})
            help.overwriteButtonClicked.connect(function () {
                if (authenticator.overwriteWithLocalDatabase()) {
                    page.result(true)
                    page.pageStack.pop(page)
                    page.goBack()
                } else {
                    page.pageStack.pop(page)
                }
            })
        } else {
            const help = Links.linkHost + "/help/sync-password-mismatch"
            if (!gUtilityWorker.openUrl(help))
                LinkText.tellUnopened(help)
        }
    }

    function finish() {
        result(true)
        goBack()
    }

    BaseAuthenticator {
        id: layout
        Layout.fillWidth: true
        visible: !page.authenticator.authenticated
        description: page.base.description
        keyfileVisible: page.base.hasKeyfile
        keyfilePath: page.base.keyfilePath
        error: page.base.error
        continueEnabled: page.base.continueEnabled && !page.checking
        progressing: page.checking
        progressLabelText: qsTr("Validating…")
        summaryText: page.summary()
        bioAuthRequiredText: page.reenableBioauth
                             ? qsTr("%1 authentication will be required when a master password is changed.")
                               .arg(cLoginAuthManager.biometericInfo.name || "")
                             : ""
        forgotButtonText: qsTr("Help")
        forgotVisible: page.validateCount > 0
        onKeyfilePicked: page.base.keyfilePath = path
        onContinueClicked: {
            page.validateCount += 1
            page.checking = true
            // Off only once the check starts: leaving the page keeps biometric unlock.
            if (page.reenableBioauth)
                cSecurePreferences.biometricEnable = false
            page.authenticator.authenticate()
        }
        onForgotButtonClicked: page.showHelp()
    }
    ColumnLayout {
        objectName: "doneColumn"
        visible: page.authenticator.authenticated
        Label { text: qsTr("Password Changed Successfully.") }
        Label {
            objectName: "bioError"
            visible: page.bioError !== ""
            text: page.bioError
            color: Theme.errorColor
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }
        Button {
            id: doneButton
            objectName: "mismatchDone"
            text: qsTr("Done")
            onClicked: page.finish()
            Keys.onReturnPressed: page.finish()
            Keys.onEnterPressed: page.finish()
        }
    }
}
