import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import "../../controls"
import "../../globals"

// The confirmation that erases one vault, optionally keeping its password as
// an item of the primary vault.
KelvraPage {
    id: page
    objectName: "RemoveVault"

    property string vaultName: ""
    property string vaultUUID: ""
    property string failure: ""
    readonly property bool passwordAlreadySaved: gVaultModel.checkIfVaultPasswordSaveAsItem(vaultUUID)
    readonly property alias savePassword: savePassword
    readonly property alias removeButton: removeButton

    signal vaultRemoved()

    function remove() {
        failure = ""
        if (gVaultModel.eraseVault(vaultUUID, savePassword.visible && savePassword.checked))
            vaultRemoved()
        else
            failure = qsTr("The vault could not be removed.")
    }

    function goBack() {
        backPressed()
        if (pageStack && pageStack.depth > 1)
            pageStack.pop()
    }

    Keys.onEscapePressed: goBack()

    header: Titlebar {
        objectName: "titlebar"
        title: qsTr("Remove Vault")
        onBackPressed: page.goBack()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12
        Label {
            objectName: "removeComment"
            text: qsTr("You are about to remove the vault \"%1\" and all its content from Kelvra.").arg(page.vaultName)
            wrapMode: Label.Wrap
            Layout.fillWidth: true
        }
        CheckBox {
            id: savePassword
            objectName: "savePassword"
            checked: false
            visible: !page.passwordAlreadySaved
            text: qsTr("Save password of this vault in \"%1\" Vault as, \"%2\" for reference in future.")
                  .arg(qsTr("Primary")).arg(qsTr("Kelvra Vault-%1").arg(page.vaultName))
            Layout.fillWidth: true
            contentItem: Label {
                leftPadding: savePassword.indicator.width + savePassword.spacing
                text: savePassword.text
                wrapMode: Label.Wrap
                verticalAlignment: Text.AlignVCenter
            }
        }
        Item { implicitHeight: 10; visible: savePassword.visible }
        Button {
            id: removeButton
            objectName: "removeButton"
            text: qsTr("Remove")
            onClicked: page.remove()
        }
        Label {
            objectName: "failure"
            text: page.failure
            visible: text !== ""
            color: Theme.errorColor
            wrapMode: Label.Wrap
            Layout.fillWidth: true
        }
        Item { Layout.fillHeight: true }
    }
}
