import QtQuick 2.12
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import "../../globals"
import "../../globals/fontawesome.js" as FontAwesome

// The PIN of a quick unlock.
Item {
    id: screen
    objectName: "pinScreen"

    property Item focusField: pinField
    property bool isForHelper: false
    readonly property var authenticator: cLoginAuthManager.authenticator
    readonly property bool hasError: !!authenticator && authenticator.errorMessage !== ""
    readonly property alias pinField: pinField
    readonly property alias errorLabel: errorLabel

    implicitWidth: 320
    implicitHeight: column.implicitHeight

    function handOver() {
        if (!authenticator)
            return
        authenticator.secondarySecureInput = pinField.pwdValidator.secureInput
        authenticator.checkActionEnabled()
    }

    function authenticate() {
        if (authenticator && authenticator.actionEnabled)
            authenticator.unlock()
    }

    Connections {
        target: screen.authenticator
        function onErrorMessageChanged() {
            if (screen.authenticator.errorMessage !== "")
                pinField.clear()
        }
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 16

        LoginIcon {
            Layout.alignment: Qt.AlignHCenter
            iconText: FontAwesome.loginicons.pin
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
            id: pinField
            objectName: "pinField"
            Layout.fillWidth: true
            isForHelper: screen.isForHelper
            visible: !screen.hasError
            enabled: !screen.hasError && !!screen.authenticator && !screen.authenticator.running
            watermarkText: screen.authenticator ? screen.authenticator.prompt : ""
            onTextChanged: screen.handOver()
            Component.onCompleted: screen.handOver()
            Keys.onReturnPressed: screen.authenticate()
            Keys.onEnterPressed: screen.authenticate()
            Keys.onTabPressed: event.accepted = true
        }
    }
}
