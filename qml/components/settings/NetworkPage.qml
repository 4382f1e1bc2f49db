import QtQuick 2.9

// The proxy block alone, opened from the vault set-up screens.
SettingsPageBase {
    id: page
    objectName: "networkPage"
    pageTitle: qsTr("Network")

    onBackPressed: {
        if (cPreferences.proxyType === 2) {
            cPreferences.isProxyHasCredentials = cSecurePreferences.proxyUsername !== ""
            cPreferences.isProxyHasCredentials = cSecurePreferences.hasProxyPassword
        }
    }

    ProxySettings { objectName: "proxyBlock" }
}
