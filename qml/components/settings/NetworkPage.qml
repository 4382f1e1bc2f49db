import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import "../../globals"

// The proxy block alone, opened from the vault set-up screens. Outside the
// settings panel it shows its own notice of a setting that could not be kept.
SettingsPageBase {
    id: page
    objectName: "networkPage"
    pageTitle: qsTr("Network")

    readonly property alias notice: notice

    onBackPressed: {
        if (cPreferences.proxyType === 2) {
            cPreferences.isProxyHasCredentials = cSecurePreferences.proxyUsername !== ""
            cPreferences.isProxyHasCredentials = cSecurePreferences.hasProxyPassword
        }
    }

    function showNotice() {
        notice.text = qsTr("The setting could not be saved.")
        noticeTimer.restart()
    }

    Connections {
        target: cSecurePreferences
        function onStoreFailed(key) { page.showNotice() }
    }
    Connections {
        target: cPreferences
        function onStoreFailed(key) { page.showNotice() }
    }

    ProxySettings { objectName: "proxyBlock" }

    Label {
        id: notice
        objectName: "notice"
        visible: text !== ""
        color: Theme.errorColor
        wrapMode: Text.WordWrap
        Layout.fillWidth: true
        Timer {
            id: noticeTimer
            interval: 4000
            onTriggered: notice.text = ""
        }
    }
}
