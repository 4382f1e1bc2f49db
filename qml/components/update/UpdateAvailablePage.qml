import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0
import "../../controls"
import "../../controls/prefs"
import "../../globals"
import "../../globals/fontawesome.js" as FontAwesome
import "../../globals/links.js" as Links

// The update offer: what is new, update now or skip this version.
KelvraPage {
    id: page

    property string updateVersion: ""
    property string updateBuildVersion: ""
    property string downloadUrl: ""
    property string updateChecksum: ""
    property var jsonData
    property bool checkManually: false
    property bool isUpdateAvailable: false
    property string releaseNote: ""
    property UpdatesChecker updateChecker: UpdatesChecker {}

    readonly property bool showButtons: isUpdateAvailable && (!checkManually || !updateChecker.running)

    function applyData() {
        let data = jsonData
        if (!checkManually) {
            try {
                data = JSON.parse(jsonData)
            } catch (e) {
                data = {}
            }
        }
        if (!data)
            data = {}
        releaseNote = data["release_note"] !== undefined ? String(data["release_note"]) : ""
        updateVersion = data["version"] !== undefined ? String(data["version"]) : ""
        downloadUrl = data["download_url"] !== undefined ? String(data["download_url"]) : ""
        updateChecksum = data["checksum"] !== undefined ? String(data["checksum"]) : ""
        updateBuildVersion = data["version_code"] !== undefined ? String(data["version_code"]) : ""
        isUpdateAvailable = data["update"] === true
    }

    function updateNow() {
        if (!checkManually)
            gAlertsManager.removeCurrentAlert()
        if (!cVersionInfo.isStoreVersion && !cVersionInfo.isPortable)
            gUtilityWorker.showUpdateDialog(downloadUrl, updateChecksum)
        else
            Links.openExternal(cVersionInfo.appUrl)
        backPressed()
    }

    function skipUpdate() {
        gAlertsManager.sendDataToCore(gAlertsManager.COMMAND_SKIP_VERSION, updateVersion)
        if (!checkManually)
            gAlertsManager.removeCurrentAlert()
        backPressed()
    }

    onJsonDataChanged: applyData()
    Component.onCompleted: {
        if (checkManually)
            updateChecker.checkUpdate()
    }

    Connections {
        target: page.updateChecker
        function onDataChanged() {
            if (page.updateChecker.updateAvailable)
                page.jsonData = page.updateChecker.data
        }
    }

    header: Titlebar {
        title: qsTr("Update")
        backIcon: FontAwesome.tool.close
        onBackPressed: page.backPressed()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 10

        Item { implicitHeight: 10 }
        Label {
            objectName: "description"
            text: page.updateChecker.description
            visible: page.checkManually
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }
        Label {
            objectName: "offer"
            text: qsTr("Kelvra %1.%2 is now available. Would you like to download it now?")
                  .arg(page.updateVersion).arg(page.updateBuildVersion)
            visible: !page.checkManually
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }
        PrefsScrollableTextArea {
            text: page.releaseNote
            textFormat: TextEdit.RichText
            readOnly: true
            visible: page.isUpdateAvailable
            Layout.fillWidth: true
            Layout.maximumHeight: page.height / 2
        }
        Item { implicitHeight: 5 }
        PrefsBusyIndicator {
            visible: page.updateChecker.running
            Layout.alignment: Qt.AlignHCenter
        }
        Item { implicitHeight: 10 }
        PrefsButton {
            objectName: "updateNowButton"
            text: qsTr("Update Now")
            visible: page.showButtons
            onClicked: page.updateNow()
        }
        PrefsButton {
            objectName: "skipButton"
            text: qsTr("Skip this update")
            visible: page.showButtons
            onClicked: page.skipUpdate()
        }
        Item { implicitHeight: 10; Layout.fillHeight: true }
    }
}
