import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0
import "../../controls"
import "../../globals"
import "../settings"

// A vault's new password (twice) and key file; then the change and its result.
SettingsPageBase {
    id: page
    objectName: "changePasswordPage"
    pageTitle: change.title
    focusedControl: newField
    // A change under way cannot be left: its outcome must reach the result step.
    canGoBack: !running
    backShown: !running

    property string vaultUUID: "primary"
    property string cloudName: ""
    property bool haveKeyfile: false
    property string keyfilePath: ""
    property bool passwordChangedSuccess: false
    property bool reenableBioauth: false
    property string bioError: ""
    property bool finished: false
    readonly property bool primary: vaultUUID === "primary"
    readonly property bool running: change.pageNumber === 1 && !finished
    readonly property alias change: change
    readonly property alias newField: newField
    readonly property alias confirmField: confirmField
    readonly property alias doneButton: doneButton
    readonly property alias resultLabel: resultLabel

    signal passwordChanged(bool success)

    ChangePassword {
        id: change
        vaultUUID: page.vaultUUID
        hasKeyfile: page.haveKeyfile
        keyfilePath: page.keyfilePath
        oldKeyfilePath: page.keyfilePath
        newPassword: newField.pwdValidator.secureInput
        confirmPassword: confirmField.pwdValidator.secureInput
        onCreateProcessFinished: {
            page.passwordChangedSuccess = success
            page.finished = true
            // Set up again after the change; after a refusal the old key still fits.
            if (page.reenableBioauth && !cSecurePreferences.biometricEnable)
                reenableTimer.start()
        }
    }

    // The protected key was made from the old password: biometric unlock goes off
    // when the change starts and is set up again after it, which prompts the user.
    // Leaving the page without a change keeps it.
    Component.onCompleted: reenableBioauth = primary && cSecurePreferences.biometricEnable
                                             && cPreferences.encryptedPassword !== ""
    Timer {
        id: reenableTimer
        interval: 0
        onTriggered: cSecurePreferences.biometricEnable = true
    }
    Connections {
        target: cSecurePreferences
        function onErrorEnablingBiometric(error) { page.bioError = error }
    }

    FilePickerDialog { id: picker }

    function proceed() {
        if (!change.continueEnabled || !change.doPasswordsMatch())
            return
        if (reenableBioauth)
            cSecurePreferences.biometricEnable = false
        change.done()
    }
    function chooseKeyfile() {
        picker.setFilters([qsTr("Kelvra Keyfile (*.kelvrakey)")])
        const path = picker.selectFile(false)
        if (path !== "")
            change.pickedKeyfile(path)
    }
    function generateKeyfile() {
        picker.setFilters([qsTr("Kelvra Keyfile (*.kelvrakey)")])
        const path = picker.saveFile(false)
        if (path !== "")
            change.generateKeyfile(path)
    }
    function removeKeyfile() {
        change.setHasKeyfile(false)
        change.setError("")
        change.setKeyfilePath("")
    }

    ColumnLayout {
        objectName: "entryColumn"
        visible: change.pageNumber === 0
        Layout.fillWidth: true
        SecureField {
            id: newField
            objectName: "newPassword"
            placeholderText: qsTr("Enter New Password")
            Keys.onReturnPressed: confirmField.forceActiveFocus()
            Keys.onEnterPressed: confirmField.forceActiveFocus()
        }
        // The strength row keeps its place while it is empty, so the confirm field
        // below does not move as the first password is typed.
        RowLayout {
            objectName: "strengthRow"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.max(strengthBar.implicitHeight, strengthLabel.implicitHeight)
            ProgressBar {
                id: strengthBar
                objectName: "strengthBar"
                visible: change.passwordStrength >= 0
                from: 0
                to: 4
                value: Math.max(0, change.passwordStrength)
                Layout.fillWidth: true
            }
            PasswordStrengthLabel {
                id: strengthLabel
                objectName: "strengthLabel"
                visible: change.passwordStrength >= 0
                score: change.passwordStrength
            }
        }
        SecureField {
            id: confirmField
            objectName: "confirmPassword"
            placeholderText: qsTr("Confirm New Password")
            Keys.onReturnPressed: page.proceed()
            Keys.onEnterPressed: page.proceed()
        }
        Label {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: page.primary
                  ? (page.cloudName !== "" ? qsTr("The Master Password on the %1 and the device will be changed.").arg(page.cloudName)
                                           : qsTr("Your Master Password on the device will be changed."))
                  : (page.cloudName !== "" ? qsTr("The vault password on the %1 and device will be changed.").arg(page.cloudName)
                                           : qsTr("Your Vault Password on the device will be changed."))
        }
        Label {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            color: Theme.errorColor
            text: qsTr("Warning: This will not change the password of the Kelvra Auto Backup files and the previous Manual Backup files saved by you in your device or cloud.")
        }
        Label {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: qsTr("Five to six different words constitute a strong Master password and are not easy to guess.")
        }
        ColumnLayout {
            objectName: "keyfileBlock"
            visible: change.hasKeyfile
            Label { text: qsTr("Keyfile"); font.bold: true }
            Label { objectName: "keyfilePath"; text: change.keyfilePath }
            Label {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: change.keyfilePath === change.oldKeyfilePath
                      ? qsTr("A Keyfile is already in use. It will be used along with your new password unless you delete it or use a new one.")
                      : qsTr("A Keyfile acts in addition to the Master Password and will be mandatory to log in to your vault.")
            }
        }
        Label {
            objectName: "bioNotice"
            visible: page.reenableBioauth
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: qsTr("To continue using Windows Hello for the new master password, please authenticate when prompted.")
        }
        Label {
            objectName: "changeError"
            visible: change.error !== ""
            text: change.error
            color: Theme.errorColor
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }
        RowLayout {
            Button {
                id: advancedButton
                objectName: "advancedButton"
                text: qsTr("Advanced")
                onClicked: keyfileMenu.popup()
                Menu {
                    id: keyfileMenu
                    MenuItem { objectName: "chooseKeyfile"; text: qsTr("Choose Keyfile"); onTriggered: page.chooseKeyfile() }
                    MenuItem { objectName: "generateKeyfile"; text: qsTr("Generate Keyfile"); onTriggered: page.generateKeyfile() }
                    MenuItem {
                        objectName: "removeKeyfile"
                        text: qsTr("Remove Keyfile")
                        enabled: change.hasKeyfile
                        height: enabled ? implicitHeight : 0
                        onTriggered: page.removeKeyfile()
                    }
                }
            }
            Button {
                id: doneButton
                objectName: "changeDone"
                text: qsTr("Done")
                enabled: change.continueEnabled
                onClicked: page.proceed()
            }
        }
    }

    ProgressControl {
        objectName: "progressColumn"
        visible: change.pageNumber === 1 && !page.finished
        text: qsTr("Please wait…")
        error: change.error
    }

    ColumnLayout {
        objectName: "resultColumn"
        visible: page.finished
        Label {
            objectName: "bioError"
            visible: page.bioError !== ""
            text: page.bioError
            color: Theme.errorColor
        }
        Label {
            id: resultLabel
            objectName: "resultLabel"
            text: page.passwordChangedSuccess ? qsTr("Password Changed Successfully.") : qsTr("Problem in changing password.")
            color: page.passwordChangedSuccess ? palette.text : Theme.errorColor
        }
        Button {
            objectName: "resultDone"
            text: qsTr("Done")
            onClicked: page.passwordChanged(page.passwordChangedSuccess)
        }
    }
}
