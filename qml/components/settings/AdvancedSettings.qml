import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0
import "../../controls"
import "../../controls/prefs"
import "../../globals"
import "../../screens.js" as Screens

// Sharing keys, data location, language, alerts, proxy and logs.
SettingsPageBase {
    id: page
    objectName: "advancedSettings"
    pageTitle: qsTr("Advanced")
    canGoBack: !gVaultModel.erasingEverything

    property string error: ""
    property string openedLanguage: ""
    readonly property var languages: {
        const list = [{code: "default", name: qsTr("Match Device Language")}]
        const all = cPreferences.getAllLanguages()
        for (const code in all)
            list.push({code: code, name: all[code]})
        return list
    }

    property bool removeBackups: false

    signal preSharedKeys()
    signal showLogs()
    signal erasedEverything(bool removeBackups)

    function openPreSharedKeys() {
        preSharedKeys()
        pageStack.push(Qt.resolvedUrl("ScreenPage.qml"), {screenName: "SharingSettings", screenProperties: {pageStack: pageStack}})
    }

    // The master password first, then the confirmation, then the erase.
    function eraseEverything() {
        const prompt = pageStack.push(Qt.resolvedUrl("../authenticator/MPAuthenticatorPage.qml"), {identifier: "erase"})
        prompt.result.connect(function (authenticated) {
            if (!authenticated)
                return
            page.pageStack.pop(page)
            eraseConfirm.open()
        })
    }

    Connections {
        target: gVaultModel
        function onErasedAllData() { page.erasedEverything(page.removeBackups) }
        function onEraseAllFailed(message) { page.error = message }
    }

    Component.onCompleted: openedLanguage = cPreferences.selectedLanguage

    Label { text: qsTr("Sharing"); font.bold: true }
    Button { objectName: "preSharedKeys"; text: qsTr("Pre-Shared Keys"); onClicked: page.openPreSharedKeys() }
    Label {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        text: qsTr("You can manage your own Pre-Shared Keys to encrypt the items for sharing outside Kelvra.")
    }

    ColumnLayout {
        objectName: "resetBox"
        visible: !cVersionInfo.isPortable
        Label { text: qsTr("Reset Kelvra"); font.bold: true }
        Button { objectName: "eraseEverything"; text: qsTr("Erase Everything"); onClicked: page.eraseEverything() }
        Label {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: qsTr("Erases all vaults and their data from this device.")
        }
    }
    ConfirmPopup {
        id: eraseConfirm
        objectName: "eraseConfirm"
        anchors.centerIn: parent
        titleText: qsTr("Erase Everything")
        messageText: qsTr("All vaults and their items will be erased from this device. This cannot be undone.")
        checkboxText: qsTr("Also delete the backup files")
        acceptButtonText: qsTr("Erase")
        onAccepted: {
            close()
            page.error = ""
            page.removeBackups = checked
            gVaultModel.eraseAll(checked)
        }
    }

    Label { text: qsTr("Data Location"); font.bold: true }
    Label {
        objectName: "dataLocation"
        text: "<a href=\"folder\">" + cPreferences.rootDataLocation + "</a>"
        textFormat: Text.RichText
        onLinkActivated: gUtilityWorker.openFileLocation(cPreferences.rootDataLocation)
    }
    FilePickerDialog { id: folderPicker }
    Button {
        objectName: "changeLocation"
        visible: cVersionInfo.dbLocationUserConfigurable()
        text: qsTr("Change Location")
        onClicked: {
            page.error = ""
            const folder = folderPicker.selectFolder(true)
            if (folder !== "")
                page.error = cPreferences.changeRootLocation(folder + "/")
        }
    }
    Label {
        objectName: "locationError"
        visible: page.error !== ""
        text: page.error
        color: Theme.errorColor
    }

    Label { text: qsTr("Language"); font.bold: true }
    PrefsComboBox {
        id: languageBox
        objectName: "languageBox"
        model: page.languages
        textRole: "name"
        currentIndex: Math.max(0, page.languages.findIndex(function (l) { return l.code === cPreferences.selectedLanguage }))
        onActivated: {
            const code = page.languages[index].code
            if (code !== cPreferences.selectedLanguage)
                cPreferences.selectedLanguage = code
        }
    }
    Label {
        objectName: "languageRestart"
        visible: cPreferences.selectedLanguage !== page.openedLanguage
        text: qsTr("You must restart Kelvra for these changes to take effect.")
    }
    Label { text: qsTr("Changes the operational language of Kelvra.") }

    Label { text: qsTr("Updates"); font.bold: true }
    SettingsCheckbox {
        id: alertsBox
        objectName: "updateCheckEnabled"
        text: qsTr("Check for Alerts")
        summary: qsTr("If enabled (recommended), we will alert you about very important security or Kelvra related news. We respect this option and use it only when it is highly necessary to notify you about something important. Since this is the only medium to reach you, we recommend you to keep it enabled.")
                 + " <a href=\"" + Links.linkHost + "/help/alerts\">" + qsTr("Learn more") + "</a>"
        target: cPreferences
        key: "updateCheckEnabled"
    }
    SettingsCheckbox {
        objectName: "enableBetaUpdates"
        text: qsTr("Beta Updates")
        summary: qsTr("Enable this to get notified when beta updates are available.")
        visible: alertsBox.checked
        target: cPreferences
        key: "enableBetaUpdates"
    }

    ProxySettings { objectName: "proxyBlock" }

    Label { text: qsTr("Logs"); font.bold: true }
    SettingsCheckbox {
        id: logsBox
        objectName: "extensionLoggingEnabled"
        text: qsTr("Enable")
        summary: qsTr("Please enable the logs and send them with your comments to %1.").arg(Links.supportMail)
        target: cSecurePreferences
        key: "extensionLoggingEnabled"
    }
    Button {
        objectName: "showLogs"
        visible: logsBox.checked
        text: qsTr("Show Logs")
        onClicked: {
            page.showLogs()
            page.pageStack.push(Qt.resolvedUrl("LogPage.qml"))
        }
    }
}
