import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0
import "../../../controls"
import "../../../globals"
import "../../../globals/links.js" as LinkText
import ".."

// The WebDAV account form, for sync and for a restore.
SetupPage {
    id: page
    objectName: "WebdavSetupPage"

    property bool webDavCredentialError: false
    property int sm_error_invalid_ssl_certificate: 982
    property bool isRestorePage: false
    property var syncHandler: null
    property var restoreHandler: null
    property alias urlWebDAV: urlField.text
    property alias usernameWebDAV: userField.text
    readonly property var active: isRestorePage ? restoreHandler : syncHandler
    readonly property bool running: active ? active.running : false
    readonly property string errorText: isRestorePage ? (restoreHandler ? restoreHandler.currentStatus : "")
                                                      : (syncHandler ? syncHandler.errorText : "")
    // Without the chain check the server is held to the key shown, so one must have been read.
    readonly property bool canConnect: urlField.text !== "" && userField.text !== "" && passwordLength > 0
                                       && (!bypass.checked || certificateNote.keyPin !== "")
    property int passwordLength: 0

    signal userInfoResult(string jsonResult)

    pageTitle: qsTr("Set up WebDAV")
    popOnBack: false
    onBackPressed: {
        if (running)
            return
        pageStack.pop()
        if (isRestorePage)
            pageStack.pop()
    }

    function connect() {
        if (!canConnect || running)
            return
        const secret = passwordField.pwdValidator.secureInput
        if (isRestorePage) {
            restoreHandler.restoreFromWebdav(urlField.text, userField.text, secret, bypass.checked,
                                             certificateNote.keyPin)
        } else {
            if (webDavCredentialError)
                syncHandler.remoteID = 9
            syncHandler.setupWebdavSync(urlField.text, userField.text, secret, bypass.checked,
                                        certificateNote.keyPin)
        }
    }

    Component.onCompleted: {
        if (isRestorePage && restoreHandler)
            restoreHandler.setCurrentStatus("")
        else if (syncHandler)
            syncHandler.setErrorText("")
        if (webDavCredentialError)
            passwordField.forceActiveFocus()
        else
            urlField.forceActiveFocus()
    }

    Connections {
        target: page.active
        ignoreUnknownSignals: true
        function onWebdavAuthResult(aResult, aErrorText) {
            if (JSON.parse(aResult).result === true) {
                page.userInfoResult(aResult)
                page.pageStack.pop()
                return
            }
            page.active.isError = true
            if (page.isRestorePage)
                page.restoreHandler.currentStatus = aErrorText
            else
                page.syncHandler.errorText = aErrorText
            page.active.running = false
        }
    }

    Connections {
        target: passwordField.pwdValidator.secureInput
        function onLengthChanged(length) { page.passwordLength = length }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 10
        Label {
            text: qsTr("Please provide login credentials of WebDAV folder you want to sync with.")
            wrapMode: Label.Wrap
            Layout.fillWidth: true
        }
        TextField {
            id: urlField
            objectName: "urlField"
            placeholderText: qsTr("URL")
            enabled: !page.running
            Layout.fillWidth: true
        }
        TextField {
            id: userField
            objectName: "usernameField"
            placeholderText: qsTr("Username")
            enabled: !page.running
            Layout.fillWidth: true
        }
        SecureField {
            id: passwordField
            objectName: "passwordField"
            placeholderText: qsTr("Password")
            enabled: !page.running
            Keys.onReturnPressed: page.connect()
            Keys.onEnterPressed: page.connect()
        }
        CheckBox {
            id: bypass
            objectName: "bypassCheck"
            text: qsTr("Bypass SSL certificate verification")
            enabled: !page.running
        }
        CertificateFingerprintNote {
            id: certificateNote
            objectName: "certificateNote"
            address: urlField.text
            shown: bypass.checked
            Layout.fillWidth: true
        }
        Label {
            objectName: "webdavNote"
            textFormat: Text.RichText
            text: LinkText.escapeHtml(qsTr("Note: If you are using ownCloud/Nextcloud, please append /remote.php/webdav/ to url."))
                  + " " + LinkText.anchor(Links.webDavHelp, qsTr("Learn more"), Theme.hyperlinkColor)
            wrapMode: Label.Wrap
            Layout.fillWidth: true
            onLinkActivated: LinkText.openExternal(link)
        }
        Button {
            objectName: "connectButton"
            text: qsTr("Connect")
            enabled: page.canConnect
            visible: !page.running
            onClicked: page.connect()
        }
        Label {
            objectName: "errorLine"
            text: page.errorText
            color: Theme.errorColor
            visible: text !== ""
            wrapMode: Label.Wrap
            Layout.fillWidth: true
        }
        BusyIndicator {
            running: page.running
            visible: running
        }
        Item { Layout.fillHeight: true }
    }
}
