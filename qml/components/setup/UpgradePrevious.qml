import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0
import "../../controls"
import "../../globals"
import "../login"

// The welcome of the new generation and the old master password that
// converts the previous generation's data.
KelvraPage {
    id: page
    objectName: "upgradePrevious"
    focusedControl: passwordField

    readonly property var base: authenticator.base
    readonly property alias authenticator: authenticator
    readonly property alias passwordField: passwordField
    readonly property alias continueButton: continueButton

    signal result(bool success)

    UpgradePreviousAuthenticator {
        id: authenticator
        onUpgradeProcessFinished: {
            if (success) {
                gVaultModel.handleAppLockState(false)
                page.result(true)
            }
        }
    }

    Component.onCompleted: base.password = passwordField.pwdValidator.secureInput

    function proceed() {
        if (base.continueEnabled && !base.progressing)
            authenticator.authenticate()
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 40, 420)
        spacing: 10
        // A resource path takes no mask suffix; the icon's own shape is its mask.
        Image {
            objectName: "appIcon"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 64
            Layout.preferredHeight: 64
            sourceSize.width: 64
            sourceSize.height: 64
            source: "qrc" + cBranding.resourcePathForName(cVersionInfo.isPortable ? "windows/App_Portable.ico"
                                                                                   : "windows/App.ico")
        }
        Label { text: qsTr("Kelvra 6"); font.pointSize: 20; font.bold: true; Layout.alignment: Qt.AlignHCenter }
        Label { text: qsTr("Our biggest update ever!"); Layout.alignment: Qt.AlignHCenter }
        Repeater {
            model: [qsTr("All New UI"), qsTr("Multiple Vaults"), qsTr("Dark Theme"), qsTr("Custom Categories"),
                    qsTr("Custom Templates"), qsTr("Secure Sharing and more!")]
            Label { text: "• " + modelData }
        }
        // The unlock screens' field: centred, with its own blinking caret.
        LoginTextField {
            id: passwordField
            objectName: "upgradePassword"
            watermarkText: qsTr("Enter Master Password")
            Keys.onReturnPressed: page.proceed()
            Keys.onEnterPressed: page.proceed()
        }
        Label {
            objectName: "upgradeError"
            visible: page.base.error !== ""
            text: page.base.error
            color: Theme.errorColor
            Layout.alignment: Qt.AlignHCenter
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            visible: page.base.progressing
            BusyIndicator { running: page.base.progressing }
            Label { text: qsTr("Upgrading…") }
        }
        Button {
            id: continueButton
            objectName: "upgradeContinue"
            text: qsTr("Continue")
            enabled: page.base.continueEnabled && !page.base.progressing
            Layout.alignment: Qt.AlignHCenter
            onClicked: page.proceed()
        }
    }
}
