import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0
import "../../../globals"
import ".."

// The Nextcloud sign-in: the server address, then the login in the browser while the core polls.
SetupPage {
    id: page
    objectName: "NextCloudSetUpPage"

    property int sm_error_invalid_ssl_certificate: 982
    property bool isRestorePage: false
    property var syncHandler: null
    property var restoreHandler: null
    readonly property var active: isRestorePage ? restoreHandler : syncHandler
    readonly property bool running: active ? active.running : false
    // The error line shows the active controller's text.
    readonly property string errorLineText: !active ? "" : isRestorePage ? active.currentStatus : active.errorText

    signal userInfoResult(string jsonResult)

    pageTitle: qsTr("Set up Nextcloud")
    popOnBack: false
    onBackPressed: if (!running) leave()

    function showError(text) {
        if (!active)
            return
        if (isRestorePage)
            active.currentStatus = text
        else
            active.setErrorText(text)
    }

    function leave() {
        showError("")
        pageStack.pop()
        if (isRestorePage)
            pageStack.pop()
    }

    // Only a sign-in under way is stopped.
    function cancel() {
        if (active)
            active.disableNextCloudSync()
        leave()
    }

    Connections {
        target: page.active
        ignoreUnknownSignals: true
        function onNextCloudAuthResult(aResult, aErrorText) {
            if (JSON.parse(aResult).result === true) {
                page.showError("")
                page.userInfoResult(aResult)
                page.pageStack.pop()
                return
            }
            page.active.isError = true
            page.active.running = false
            page.showError(aErrorText)
        }
        function onNextCloudPollingCompleted() {
            page.active.running = false
            page.showError(qsTr("Could not connect to specified Nextcloud server. Please login and allow access to Kelvra."))
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 10
        Label {
            text: qsTr("Please provide the URL for Nextcloud to connect with.")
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
            objectName: "errorLine"
            text: page.running ? "" : page.errorLineText
            color: Theme.errorColor
            visible: text !== ""
            wrapMode: Label.Wrap
            Layout.fillWidth: true
        }
        Button {
            objectName: "connectButton"
            text: qsTr("Connect")
            // Without the chain check the server is held to the key shown, so one must have been read.
            enabled: urlField.text !== "" && (!bypass.checked || certificateNote.keyPin !== "")
            visible: !page.running
            onClicked: {
                page.showError("")
                if (page.isRestorePage)
                    page.restoreHandler.restoreFromNextCloud(urlField.text, bypass.checked, certificateNote.keyPin)
                else
                    page.syncHandler.setUpNextCloudSync(urlField.text, bypass.checked, certificateNote.keyPin)
            }
        }
        BusyIndicator { running: page.running; visible: running }
        Button {
            text: qsTr("Cancel")
            visible: page.running
            onClicked: page.cancel()
        }
        Item { Layout.fillHeight: true }
    }
}
