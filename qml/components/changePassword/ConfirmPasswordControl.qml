import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import "../../controls"
import "../../globals"

// The second entry of a new password, with the choice of keeping a secondary
// vault's password in the primary vault.
ColumnLayout {
    id: root

    property string vaultName: ""
    property string description: ""
    property string error: ""
    property bool continueEnable: false
    property alias saveMp: saveBox.checked
    readonly property bool primaryVault: vaultName === "" || vaultName === qsTr("Primary")
    readonly property var confirmPassword: field.pwdValidator.secureInput
    readonly property alias secureField: field
    readonly property alias doneButton: doneButton

    signal done(bool saveMp)

    function handleDoneClicked() {
        if (continueEnable)
            done(saveMp)
    }

    function resetPasswordField() { field.text = "" }

    onVisibleChanged: {
        if (visible)
            field.forceActiveFocus()
    }

    Label {
        objectName: "confirmTitle"
        text: root.primaryVault ? qsTr("Confirm Master Password") : qsTr("Confirm Vault Password")
        font.bold: true
    }
    Label {
        objectName: "confirmDescription"
        visible: root.description !== ""
        text: root.description
        wrapMode: Text.WordWrap
        Layout.fillWidth: true
    }
    SecureField {
        id: field
        objectName: "confirmPasswordField"
        placeholderText: root.primaryVault ? qsTr("Confirm Master Password") : qsTr("Confirm Vault Password")
        Keys.onReturnPressed: root.handleDoneClicked()
        Keys.onEnterPressed: root.handleDoneClicked()
    }
    CheckBox {
        id: saveBox
        objectName: "saveMpBox"
        visible: !root.primaryVault
        text: qsTr("Save password of this vault in \"%1\" Vault as, \"%2\" for reference in future.")
              .arg(qsTr("Primary")).arg(qsTr("Kelvra Vault-%1").arg(root.vaultName))
        Layout.fillWidth: true
    }
    Label {
        objectName: "confirmError"
        visible: root.error !== ""
        text: root.error
        color: Theme.errorColor
        wrapMode: Text.WordWrap
        Layout.fillWidth: true
    }
    Button {
        id: doneButton
        objectName: "confirmDone"
        text: root.primaryVault ? qsTr("Continue") : qsTr("Done")
        enabled: root.continueEnable
        onClicked: root.handleDoneClicked()
    }
}
