import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import "../../globals"
import "../../globals/links.js" as LinkText

// The first settings offered once the first vault exists.
SetupPage {
    id: page
    objectName: "QuickSetup"

    property bool isRestored: false
    readonly property bool portable: cVersionInfo.isPortable
    readonly property var biometric: cLoginAuthManager.biometericInfo
    readonly property alias sampleItems: sampleSwitch
    property string error: ""

    pageTitle: qsTr("Quick Setup")

    // A refused import keeps the page, with the switch as it was, to try again or go on without.
    function finish() {
        error = ""
        if (sampleSwitch.checked && sampleSwitch.visible && !gVaultModel.addSampleData()) {
            error = qsTr("The sample items could not be added.")
            return
        }
        backPressed()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 12
        Switch {
            text: qsTr("Auto-run")
            visible: !page.portable
            checked: cPreferences.autorunAtSystemStartup
            onToggled: cPreferences.autorunAtSystemStartup = checked
        }
        Label {
            text: qsTr("Automatically runs the app at system startup.")
            visible: !page.portable
        }
        Switch {
            id: biometricSwitch
            objectName: "biometricSwitch"
            text: page.biometric ? page.biometric.name : ""
            visible: text !== ""
            enabled: cLoginAuthManager.biometricAvailable()
            checked: cSecurePreferences.biometricEnable
            onToggled: {
                if (checked === cSecurePreferences.biometricEnable)
                    return
                if (!cSecurePreferences.quickPinEnable || !checked)
                    cSecurePreferences.biometricEnable = checked
                else
                    // Refused: back to the setting, still bound to it.
                    checked = Qt.binding(function () {
                        return cSecurePreferences.biometricEnable
                    })
            }
        }
        Label {
            objectName: "biometricDescription"
            visible: biometricSwitch.visible
            textFormat: Text.RichText
            text: !biometricSwitch.enabled
                  ? qsTr("%1 isn't enabled on this device. %2").arg(LinkText.escapeHtml(biometricSwitch.text))
                    .arg(LinkText.anchor(Links.biometricHelp, qsTr("Learn more"), Theme.hyperlinkColor))
                  : LinkText.escapeHtml(page.biometric && page.biometric.description ? page.biometric.description : "")
            wrapMode: Label.Wrap
            Layout.fillWidth: true
            onLinkActivated: LinkText.openExternal(link)
        }
        Switch {
            objectName: "browserExtensionSwitch"
            text: qsTr("Browser Extensions")
            checked: cPreferences.enableBrowserExtension
            onToggled: cPreferences.enableBrowserExtension = checked
        }
        Label {
            text: qsTr("Lets you autofill logins, credit cards and identities in the supported browsers.")
            wrapMode: Label.Wrap
            Layout.fillWidth: true
        }
        Button {
            objectName: "installExtensionButton"
            text: qsTr("Install")
            onClicked: {
                if (!cPreferences.openInstallBrowserExtensionUrl())
                    LinkText.tellUnopened()
            }
        }
        Switch {
            id: sampleSwitch
            objectName: "sampleItemsSwitch"
            text: qsTr("Sample Items")
            visible: !page.isRestored
        }
        Label {
            text: qsTr("Get started with some sample items to explore Kelvra.")
            visible: !page.isRestored
        }
        Label {
            objectName: "sampleItemsError"
            text: page.error
            visible: text !== ""
            color: Theme.errorColor
            wrapMode: Label.Wrap
            Layout.fillWidth: true
        }
        Button {
            objectName: "quickSetupDone"
            text: "\u2713"
            onClicked: page.finish()
        }
        Item { Layout.fillHeight: true }
    }
}
