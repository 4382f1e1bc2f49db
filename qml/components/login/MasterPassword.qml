import QtQuick 2.12
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import "../../globals"
import "../../globals/fontawesome.js" as FontAwesome

// The master password and, for a vault with one, its key file.
Item {
    id: screen
    objectName: "masterPasswordScreen"

    property Item focusField: passwordField
    property bool isForHelper: false
    readonly property var authenticator: cLoginAuthManager.authenticator
    readonly property bool hasError: !!authenticator && authenticator.errorMessage !== ""
    readonly property bool editable: !hasError && !!authenticator && !authenticator.running
    readonly property alias passwordField: passwordField
    readonly property alias keyfileField: keyfileField
    readonly property alias errorLabel: errorLabel

    implicitWidth: 320
    implicitHeight: column.implicitHeight

    function handOver() {
        if (!authenticator)
            return
        authenticator.primarySecureInput = passwordField.pwdValidator.secureInput
        authenticator.checkActionEnabled()
    }

    function authenticate() {
        if (!authenticator || !authenticator.actionEnabled)
            return
        authenticator.unlock()
        passwordField.clear()
    }

    function rememberedKeyfile() {
        const remembered = cPrimaryVault.keyfilePath
        return remembered !== "" && gUtilityWorker.fileExists(remembered) ? remembered : ""
    }

    Connections {
        target: screen.authenticator
        function onErrorMessageChanged() {
            if (screen.authenticator.errorMessage !== "")
                passwordField.clear()
        }
    }

    Connections {
        target: typeof cTouchBar !== "undefined" ? cTouchBar : null
        ignoreUnknownSignals: true
        function onUnlockClicked() { screen.authenticate() }
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 16

        LoginIcon {
            Layout.alignment: Qt.AlignHCenter
            iconText: FontAwesome.loginicons.master_password
            error: screen.hasError
        }

        Label {
            id: errorLabel
            objectName: "errorLabel"
            Layout.fillWidth: true
            visible: screen.hasError
            text: screen.authenticator ? screen.authenticator.errorMessage : ""
            color: Theme.textcolor
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }

        LoginTextField {
            id: passwordField
            objectName: "passwordField"
            Layout.fillWidth: true
            isForHelper: screen.isForHelper
            visible: !screen.hasError
            enabled: screen.editable
            watermarkText: screen.authenticator ? screen.authenticator.prompt : ""
            onTextChanged: screen.handOver()
            Component.onCompleted: screen.handOver()
            Keys.onReturnPressed: screen.authenticate()
            Keys.onEnterPressed: screen.authenticate()
            Keys.onTabPressed: event.accepted = true
        }

        LoginKeyfileField {
            id: keyfileField
            objectName: "keyfileField"
            Layout.fillWidth: true
            isForHelper: screen.isForHelper
            visible: cPrimaryVault.haveKeyFile && !screen.hasError
            enabled: screen.editable
            watermarkText: cPrimaryVault.haveKeyFile && screen.authenticator ? screen.authenticator.keyfilePrompt : ""
            path: screen.rememberedKeyfile()
            // The remembered path counts only while its file is there, so a
            // missing file keeps the button disabled until one is chosen.
            Component.onCompleted: {
                if (screen.authenticator)
                    screen.authenticator.keyfilePath = path
            }
            onPathChanged: {
                if (!screen.authenticator)
                    return
                screen.authenticator.keyfilePath = path
                screen.handOver()
            }
            onFileSelected: {
                if (!screen.authenticator)
                    return
                screen.authenticator.keyfilePath = path
                screen.handOver()
            }
            onAboutToOpen: cLoginAuthManager.externalWindowOpened = true
            onAboutToHide: cLoginAuthManager.externalWindowOpened = false
        }
    }
}
