import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0
import "../../controls"
import "../../globals"
import "../settings"

// Asks for the master password (and key file) before a sensitive action.
SettingsPageBase {
    id: page
    objectName: "mpAuthenticatorPage"
    pageTitle: qsTr("Authorize")
    focusedControl: passwordField

    property bool ignoreKeyfile: false
    readonly property var base: authenticator.base
    readonly property alias authenticator: authenticator
    readonly property alias passwordField: passwordField
    readonly property alias continueButton: continueButton

    signal result(bool success)

    MasterPasswordAuthenticator {
        id: authenticator
        onAuthenticatedChanged: {
            if (authenticated)
                page.result(true)
        }
    }

    Component.onCompleted: {
        base.password = passwordField.pwdValidator.secureInput
        base.hasKeyfile = cPrimaryVault.haveKeyFile && !ignoreKeyfile
        if (base.hasKeyfile && cSecurePreferences.showLastUsedKeyfilePath)
            base.keyfilePath = cPrimaryVault.keyfilePath
    }

    FilePickerDialog { id: picker }

    function proceed() {
        if (base.continueEnabled && !base.progressing)
            authenticator.authenticate(ignoreKeyfile)
    }

    Label { text: qsTr("Please enter your Master Password to continue.") }
    SecureField {
        id: passwordField
        objectName: "authPassword"
        placeholderText: qsTr("Enter Master Password")
        Keys.onReturnPressed: page.proceed()
        Keys.onEnterPressed: page.proceed()
    }
    RowLayout {
        objectName: "keyfileRow"
        visible: page.base.hasKeyfile
        Label { objectName: "authKeyfile"; text: page.base.keyfilePath; Layout.fillWidth: true }
        Button {
            text: qsTr("Choose Keyfile")
            onClicked: {
                picker.setFilters([qsTr("Kelvra Keyfile (*.kelvrakey)")])
                const path = picker.selectFile(false)
                if (path !== "")
                    page.base.keyfilePath = path
            }
        }
    }
    Label {
        objectName: "authError"
        visible: page.base.error !== ""
        text: page.base.error
        color: Theme.errorColor
    }
    Button {
        id: continueButton
        objectName: "authContinue"
        text: qsTr("Continue")
        enabled: page.base.continueEnabled && !page.base.progressing
        onClicked: page.proceed()
    }
}
