import QtQuick 2.12
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3

// Sends the share by mail (with its card file) or copies it to the clipboard.
Page {
    id: page
    objectName: "FinalSharePage"
    title: qsTr("Share Item")
    property var chooser: null
    property string itemUUID: ""
    property string vaultUUID: "primary"
    property string errorText: ""
    signal done()

    function send(option) {
        errorText = ""
        // What an earlier failed attempt handed over is chosen again below.
        gShareExporter.clearSelections()
        for (const uid of chooser.chosenFieldUids())
            gShareExporter.getActiveUIDs(uid)
        for (const uuid of chooser.chosenAttachmentUuids())
            gShareExporter.getActiveAttachmentUIDs(uuid)
        if (gShareExporter.startShareExport(itemUUID, vaultUUID, option, chooser.noteIncluded)) {
            done()
            return
        }
        errorText = option === "mail" ? qsTr("Unable to send the mail at the moment. Please try again later.")
                                      : qsTr("Error occured while sharing item.")
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10
        ItemDelegate {
            objectName: "mailEntry"
            Layout.fillWidth: true
            text: qsTr("Email")
            onClicked: page.send("mail")
        }
        Label { text: qsTr("The attachments can be shared with compatible email clients only."); wrapMode: Text.WordWrap; Layout.fillWidth: true }
        ItemDelegate {
            objectName: "clipboardEntry"
            Layout.fillWidth: true
            text: qsTr("Copy to Clipboard")
            onClicked: page.send("copyToClipboard")
        }
        Label { text: qsTr("The attachments will not be copied to the clipboard."); wrapMode: Text.WordWrap; Layout.fillWidth: true }
        Label {
            objectName: "shareError"
            visible: page.errorText !== ""
            text: page.errorText
            color: "#E30601"
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }
        Item { Layout.fillHeight: true }
    }
}
