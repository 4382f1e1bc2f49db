import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0
import "../../controls"
import "../../globals"
import "../changePassword"

// The steps of a new vault: the password (with its strength and an optional key file), its
// confirmation, and the wait while the core creates the vault.
SetupPage {
    id: page
    objectName: "NewVaultPage"

    property string vaultName: ""
    property string vaultIcon: ""
    readonly property bool firstVault: vaultName === ""
    readonly property alias creator: creator
    readonly property alias passwordField: passwordField
    readonly property alias confirmField: confirmControl.secureField
    property var filePicker: null

    signal vaultCreated(bool success)

    pageTitle: creator.title
    popOnBack: false

    function continueFromPassword() {
        // The error line shows the wizard's error by itself.
        if (creator.error !== "")
            return
        creator.step()
        confirmControl.secureField.forceActiveFocus()
    }

    function picker() {
        if (!filePicker) {
            try {
                filePicker = Qt.createQmlObject("import Kelvra 1.0; FilePickerDialog {}", page, "keyfilePicker")
            } catch (e) {
                filePicker = null
            }
        }
        return filePicker
    }

    function chooseKeyfile(generate) {
        const dialog = picker()
        if (!dialog)
            return
        dialog.setTitle(qsTr("Choose Keyfile"))
        dialog.setFilters([qsTr("Kelvra Keyfile (*.kelvrakey)")])
        const path = generate ? dialog.saveFile(false) : dialog.selectFile(false)
        if (path === "")
            return
        if (generate)
            creator.generateKeyfile(path)
        else
            creator.pickedKeyfile(path)
    }

    onBackPressed: {
        if (creator.pageNumber === 1) {
            creator.back()
            confirmControl.resetPasswordField()
            passwordField.forceActiveFocus()
        } else if (creator.pageNumber === 0) {
            goBack()
        }
    }

    // A lock of the program closes an open key file dialog; the choice then comes back empty.
    Connections {
        target: gUIState
        function onLockedChanged() {
            if (gUIState.locked && page.filePicker)
                page.filePicker.close()
        }
    }

    // From the confirmation on, a click outside the host (the add-vault pop-up) must not drop the
    // typed password or a creation under way.
    function holdHost(held) {
        let host = pageStack
        if (host && !host.disableDismissActions)
            host = host.parent
        if (host && host.enableDismissActions && host.disableDismissActions) {
            if (held)
                host.disableDismissActions()
            else
                host.enableDismissActions()
        }
    }

    NewVaultCreator {
        id: creator
        onPageNumberChanged: page.holdHost(pageNumber > 0)
        vaultName: page.vaultName
        vaultIcon: page.vaultIcon
        newPassword: passwordField.pwdValidator.secureInput
        confirmPassword: confirmControl.confirmPassword
        onCreateProcessStarted: gUIState.creatingNewVault = true
        onCreateProcessFinished: {
            gUIState.creatingNewVault = false
            if (success)
                page.vaultCreated(true)
        }
    }

    StackLayout {
        anchors.fill: parent
        anchors.margins: 24
        currentIndex: creator.pageNumber

        // Step 0: the password.
        ColumnLayout {
            spacing: 10
            Label {
                text: qsTr("To use Kelvra, you need to set a Master Password.")
                visible: page.firstVault
                font.bold: true
                wrapMode: Label.Wrap
                Layout.fillWidth: true
            }
            Label {
                text: page.firstVault
                      ? qsTr("This is the only password you have to remember. Make sure you never forget it. If you lose it, you will lose your data.")
                      : qsTr("You need to set a Vault Password that will be used to encrypt the data. If you forget it, you will lose data of this vault.")
                wrapMode: Label.Wrap
                Layout.fillWidth: true
            }
            SecureField {
                id: passwordField
                objectName: "newPasswordField"
                placeholderText: page.firstVault ? qsTr("Enter Master Password") : qsTr("Enter Vault Password")
                focus: true
                Keys.onReturnPressed: if (creator.continueEnabled) page.continueFromPassword()
                Keys.onEnterPressed: if (creator.continueEnabled) page.continueFromPassword()
            }
            PasswordStrengthControl {
                objectName: "strengthBar"
                visible: creator.passwordStrength >= 0 && !creator.showPasswordLengthWarning
                strengthValue: creator.passwordStrength
                Layout.fillWidth: true
            }
            Label {
                objectName: "lengthHint"
                text: qsTr("Five to six different words constitute a strong Master password and are not easy to guess.")
                visible: !(creator.passwordStrength >= 0 && !creator.showPasswordLengthWarning)
                wrapMode: Label.Wrap
                Layout.fillWidth: true
            }
            SuggestionsControl {
                suggestionsTitle: qsTr("Suggestions:")
                warningDetails: creator.warning
                suggestionsDetails: creator.suggestions
                visible: creator.warning !== "" || creator.suggestions !== ""
                Layout.fillWidth: true
            }
            KeyFileUsedControl {
                title: qsTr("Keyfile")
                description: qsTr("A Keyfile acts in addition to the Master Password and will be mandatory to log in to your vault.")
                filePath: creator.keyfilePath
                visible: creator.keyfilePath !== ""
                Layout.fillWidth: true
            }
            Label {
                id: errorLine
                objectName: "passwordError"
                text: creator.error
                color: Theme.errorColor
                visible: text !== ""
                wrapMode: Label.Wrap
                Layout.fillWidth: true
            }
            Button {
                objectName: "continueButton"
                text: qsTr("Continue")
                enabled: creator.continueEnabled
                onClicked: page.continueFromPassword()
            }
            Item { Layout.fillHeight: true }
            RowLayout {
                Layout.fillWidth: true
                Item { Layout.fillWidth: true }
                Button {
                    id: advancedButton
                    objectName: "advancedButton"
                    text: qsTr("Advanced")
                    flat: true
                    onClicked: advancedMenu.open()
                    Menu {
                        id: advancedMenu
                        objectName: "advancedMenu"
                        y: -height
                        MenuItem {
                            objectName: "chooseKeyfileItem"
                            text: qsTr("Choose Keyfile")
                            visible: creator.keyfilePath === ""
                            height: visible ? implicitHeight : 0
                            onTriggered: page.chooseKeyfile(false)
                        }
                        MenuItem {
                            objectName: "generateKeyfileItem"
                            text: qsTr("Generate Keyfile")
                            visible: creator.keyfilePath === ""
                            height: visible ? implicitHeight : 0
                            onTriggered: page.chooseKeyfile(true)
                        }
                        // Also after a refused key file, so that the user can go on without one:
                        // the error would otherwise keep Continue disabled.
                        MenuItem {
                            objectName: "removeKeyfileItem"
                            text: qsTr("Remove Keyfile")
                            visible: creator.keyfilePath !== "" || creator.error !== ""
                            height: visible ? implicitHeight : 0
                            onTriggered: {
                                creator.setError("")
                                creator.setKeyfilePath("")
                                creator.checkContinueEnabled()
                            }
                        }
                    }
                }
            }
        }

        // Step 1: the confirmation, with the choice of keeping a further vault's password as an item.
        ColumnLayout {
            spacing: 10
            ConfirmPasswordControl {
                id: confirmControl
                vaultName: page.vaultName
                description: page.firstVault
                             ? qsTr("Please confirm your Master Password. It is advised to take a note of it and keep that in safe place.")
                             : qsTr("Please verify your Vault password.")
                error: creator.error
                continueEnable: creator.continueEnabled
                Layout.fillWidth: true
                onDone: creator.done(saveMp)
            }
            Item { Layout.fillHeight: true }
        }

        // Step 2: the wait.
        ColumnLayout {
            spacing: 10
            BusyIndicator {
                running: creator.pageNumber === 2 && creator.error === ""
                Layout.alignment: Qt.AlignHCenter
            }
            Label {
                objectName: "progressText"
                text: creator.error === "" ? qsTr("Please wait…") : creator.error
                color: creator.error === "" ? palette.text : Theme.errorColor
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Label.Wrap
                Layout.fillWidth: true
            }
            Button {
                objectName: "retryButton"
                text: qsTr("Retry")
                visible: creator.error !== ""
                Layout.alignment: Qt.AlignHCenter
                onClicked: page.vaultCreated(false)
            }
            Item { Layout.fillHeight: true }
        }
    }
}
