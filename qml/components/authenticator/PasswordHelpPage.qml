import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import "../settings"

// What may help to recall the remote copy's password, and the way out of
// overwriting the remote copy.
SettingsPageBase {
    id: page
    objectName: "passwordHelpPage"
    pageTitle: qsTr("Help")

    property string cloudName: ""
    property string helpJsonString: ""
    property bool confirming: false
    readonly property var help: helpJsonString !== "" ? JSON.parse(helpJsonString) : ({})

    signal overwriteButtonClicked()

    ColumnLayout {
        objectName: "helpInfo"
        visible: page.helpJsonString !== ""
        Label { text: qsTr("The following information might help you in recalling password of your data on %1.").arg(page.cloudName); wrapMode: Text.WordWrap }
        Label {
            objectName: "lastChanged"
            text: qsTr("Last Password Changed: %1").arg(
                      gUtilityWorker.humanreableDateFromTimestamp(page.help.last_password_changed_time || 0))
        }
        Label { objectName: "changedOn"; text: qsTr("Changed on Device: %1").arg(page.help.last_password_changing_device || "") }
    }
    ColumnLayout {
        visible: !page.confirming
        Label {
            text: qsTr("If you are still facing trouble recognizing the password, you may overwrite the data on %1 with your vault data.").arg(page.cloudName)
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }
        Button { objectName: "overwrite"; text: qsTr("Overwrite"); onClicked: page.confirming = true }
    }
    ColumnLayout {
        visible: page.confirming
        Label { text: qsTr("Overwriting will permanently delete your existing data on %1.").arg(page.cloudName); wrapMode: Text.WordWrap }
        RowLayout {
            Button { objectName: "confirmOverwrite"; text: qsTr("Overwrite"); onClicked: page.overwriteButtonClicked() }
            Button { objectName: "cancelOverwrite"; text: qsTr("Cancel"); onClicked: page.confirming = false }
        }
    }
}
