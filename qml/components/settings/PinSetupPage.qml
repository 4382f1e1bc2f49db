import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0
import "../../controls"
import "../../globals"

// The PIN typed twice; the back end registers its digest.
SettingsPageBase {
    id: page
    objectName: "pinSetupPage"
    pageTitle: qsTr("PIN Setup")
    focusedControl: firstField

    readonly property alias setup: setup
    readonly property alias firstField: firstField
    readonly property alias secondField: secondField
    readonly property alias doneButton: doneButton

    PinSetup {
        id: setup
        newPassword: firstField.pwdValidator.secureInput
        confirmPassword: secondField.pwdValidator.secureInput
        onPinsetupDone: page.goBack()
    }

    function finish() {
        if (setup.continueEnabled)
            setup.continueClicked()
    }

    Label { text: qsTr("Enter PIN") }
    SecureField {
        id: firstField
        objectName: "firstPin"
        onTextChanged: setup.checkContinueEnabled()
        Keys.onReturnPressed: secondField.forceActiveFocus()
        Keys.onEnterPressed: secondField.forceActiveFocus()
    }
    Label { text: qsTr("Confirm PIN") }
    SecureField {
        id: secondField
        objectName: "secondPin"
        onTextChanged: setup.checkContinueEnabled()
        Keys.onReturnPressed: page.finish()
        Keys.onEnterPressed: page.finish()
    }
    Label {
        objectName: "lengthHint"
        visible: !setup.continueEnabled && setup.error === ""
        text: qsTr("PIN must be at least four characters long.")
    }
    Label {
        objectName: "pinError"
        visible: setup.error !== ""
        text: setup.error
        color: Theme.errorColor
    }
    Button {
        id: doneButton
        objectName: "pinDone"
        text: qsTr("Done")
        enabled: setup.continueEnabled
        onClicked: page.finish()
    }
}
