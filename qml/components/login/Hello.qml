import QtQuick 2.12
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import "../../globals"
import "../../globals/fontawesome.js" as FontAwesome

// The platform's biometric prompt is open: its icon and prompt, or the error.
// The prompt starts when the authenticator becomes current, not from a button.
Item {
    id: screen
    objectName: "helloScreen"

    property Item focusField: null
    property bool isForHelper: false
    property string iconText: FontAwesome.loginicons.windows_hello
    readonly property var authenticator: cLoginAuthManager.authenticator
    readonly property bool hasError: !!authenticator && authenticator.errorMessage !== ""
    readonly property alias promptLabel: promptLabel

    implicitWidth: 320
    implicitHeight: column.implicitHeight

    function authenticate() {}

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 16

        LoginIcon {
            Layout.alignment: Qt.AlignHCenter
            iconText: screen.iconText
            error: screen.hasError
        }

        Label {
            id: promptLabel
            objectName: "promptLabel"
            Layout.fillWidth: true
            text: !screen.authenticator ? "" : screen.hasError ? screen.authenticator.errorMessage
                                                                : screen.authenticator.prompt
            color: Theme.textcolor
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
    }
}
