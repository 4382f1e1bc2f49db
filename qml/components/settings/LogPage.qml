import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3

// The latest log, read-only, with a copy button.
SettingsPageBase {
    id: page
    objectName: "logPage"
    pageTitle: qsTr("Logs")

    property string logText: ""

    function refresh() { logText = gUtilityWorker.getLatestLogInfo() }
    Component.onCompleted: refresh()

    Button { objectName: "refreshLogs"; text: qsTr("Refresh"); onClicked: page.refresh() }
    TextArea {
        objectName: "logArea"
        visible: cSecurePreferences.extensionLoggingEnabled && page.logText !== ""
        readOnly: true
        text: page.logText
        wrapMode: TextEdit.WrapAnywhere
        Layout.fillWidth: true
        Layout.preferredHeight: 300
    }
    Label {
        objectName: "nothingToShow"
        visible: !(cSecurePreferences.extensionLoggingEnabled && page.logText !== "")
        text: qsTr("Nothing to Show Here")
    }
    Button {
        objectName: "copyLogs"
        text: qsTr("Copy")
        onClicked: gClipboardManager.copyTextToClipboard(page.logText, false)
    }
}
