import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import "../../controls/prefs"

// How the program reaches the internet: manual proxy with its address and
// credentials. The stored password is never read back; its field only
// writes what the user types.
ColumnLayout {
    id: root
    objectName: "proxySettings"

    readonly property bool manual: cPreferences.proxyType === 2
    readonly property alias manualBox: manualBox
    readonly property alias addressField: addressField
    readonly property alias usernameField: usernameField
    readonly property alias passwordField: passwordField

    signal proxyTypeChanged()

    Layout.fillWidth: true

    Label {
        text: qsTr("Proxy")
        font.bold: true
    }
    Label {
        text: qsTr("Configure how Kelvra connects to the internet.")
        wrapMode: Text.WordWrap
        Layout.fillWidth: true
    }
    PrefsCheckbox {
        id: manualBox
        objectName: "manualProxy"
        text: qsTr("Manual proxy configuration")
        checked: root.manual
        onToggled: root.applyType(checkBox.checked)
    }

    function applyType(on) {
        const type = on ? 2 : 1
        if (type !== cPreferences.proxyType) {
            cPreferences.proxyType = type
            cPreferences.isProxyHasCredentials = type !== 2
            root.proxyTypeChanged()
        }
        manualBox.checked = Qt.binding(function () { return root.manual })
    }

    TextField {
        id: addressField
        objectName: "proxyAddress"
        visible: root.manual
        Layout.fillWidth: true
        placeholderText: qsTr("Server address and port number")
        text: cPreferences.proxyServerAddress
        onEditingFinished: cPreferences.proxyServerAddress = text
    }
    TextField {
        id: usernameField
        objectName: "proxyUsername"
        visible: root.manual
        Layout.fillWidth: true
        placeholderText: qsTr("Username")
        text: cSecurePreferences.proxyUsername
        onEditingFinished: {
            cSecurePreferences.proxyUsername = text
            // What was kept decides, not what was typed: a refused name leaves the old one.
            cPreferences.isProxyHasCredentials = cSecurePreferences.proxyUsername !== ""
        }
    }
    TextField {
        id: passwordField
        objectName: "proxyPassword"
        property bool edited: false
        visible: root.manual
        Layout.fillWidth: true
        echoMode: TextInput.Password
        placeholderText: cSecurePreferences.hasProxyPassword ? "••••••••" : qsTr("Password")
        onTextEdited: edited = true
        // Only a typed password is written: leaving the empty field keeps the stored one.
        onEditingFinished: {
            if (!edited)
                return
            cSecurePreferences.proxyPassword = text
            edited = false
            clear()
        }
    }
}
