import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0
import "../settings"

// Asks for the master password (and key file) before a sensitive action.
SettingsPageBase {
    id: page
    objectName: "mpAuthenticatorPage"
    pageTitle: qsTr("Authorize")
    focusedControl: layout.secureField

    property bool ignoreKeyfile: false
    property string description: qsTr("Enter the Master Password to authorize yourself.")
    property string identifier: ""
    readonly property var base: authenticator.base
    readonly property alias authenticator: authenticator
    readonly property alias layout: layout
    readonly property alias passwordField: layout.secureField
    readonly property alias continueButton: layout.continueButton

    signal result(bool isAuthenticated, string identifer)

    MasterPasswordAuthenticator {
        id: authenticator
        onAuthenticatedChanged: page.result(authenticated, page.identifier)
    }

    Component.onCompleted: {
        base.title = pageTitle
        base.description = description
        if (!ignoreKeyfile) {
            base.hasKeyfile = cPrimaryVault.haveKeyFile
            if (cSecurePreferences.showLastUsedKeyfilePath)
                base.keyfilePath = cPrimaryVault.keyfilePath
        }
        base.password = layout.password
    }

    BaseAuthenticator {
        id: layout
        Layout.fillWidth: true
        description: page.base.description
        keyfileVisible: page.base.hasKeyfile
        keyfilePath: page.base.keyfilePath
        error: page.base.error
        continueEnabled: page.base.continueEnabled && !page.base.progressing
        progressing: page.base.progressing && !page.authenticator.authenticated
        onKeyfilePicked: page.base.keyfilePath = path
        onContinueClicked: page.authenticator.authenticate(page.ignoreKeyfile)
    }
}
