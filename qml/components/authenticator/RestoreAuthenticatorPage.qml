import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0
import "../settings"

// The password of downloaded vault data, before the restored vault is created.
SettingsPageBase {
    id: page
    objectName: "restoreAuthenticatorPage"
    pageTitle: qsTr("Restore from %1").arg(cloudName)
    focusedControl: layout.secureField
    canGoBack: !base.progressing
    backShown: !base.progressing

    property string restoreDirectoryPath: ""
    property string vaultName: ""
    property string cloudName: ""
    property bool isKeyFileRequired: false
    property bool isV5Restore: false
    readonly property var base: authenticator.base
    readonly property alias authenticator: authenticator
    readonly property alias layout: layout

    signal result(bool isAuthenticated, var authResult)

    RestoreAuthenticator {
        id: authenticator
        restoreDirPath: page.restoreDirectoryPath
        creatingVaultName: page.vaultName
        onAuthenticatedChanged: {
            if (authenticated) {
                page.result(true, authResult)
                page.goBack()
            }
        }
    }

    // While the data is checked the surrounding popup stays open: its stack
    // carries the switches of its dismiss actions.
    readonly property bool validating: base.progressing
    onValidatingChanged: allowDismiss(!validating)
    Component.onDestruction: allowDismiss(true)
    property var blockedStack: null
    function allowDismiss(allowed) {
        if (allowed) {
            if (blockedStack && typeof blockedStack.enableDismissActions === "function")
                blockedStack.enableDismissActions()
            blockedStack = null
        } else if (pageStack && typeof pageStack.disableDismissActions === "function") {
            pageStack.disableDismissActions()
            blockedStack = pageStack
        }
    }

    onBackPressed: {
        if (!authenticator.authenticated)
            result(false, {})
    }

    Component.onCompleted: {
        base.hasKeyfile = isKeyFileRequired
        base.description = isKeyFileRequired ? qsTr("Please provide the password and Keyfile of data.")
                                             : qsTr("Please provide the password of data.")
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
        progressing: page.base.progressing
        buttonLabelText: qsTr("Restore")
        progressLabelText: qsTr("Restoring data from %1…").arg(page.cloudName)
        showSaveBox: true
        saveBoxText: qsTr("Save password of this vault in \"%1\" Vault as, \"%2\" for reference in future.")
                     .arg(qsTr("Primary")).arg(qsTr("Kelvra Vault-%1").arg(page.vaultName))
        onKeyfilePicked: page.base.keyfilePath = path
        onContinueClicked: {
            if (page.isV5Restore)
                page.authenticator.authenticateVersion5Data(layout.saveBoxChecked)
            else
                page.authenticator.authenticate(layout.saveBoxChecked)
        }
    }
}
