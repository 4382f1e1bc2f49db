import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3

// A login chosen for a site it does not list: add the site, or fill only.
Item {
    id: page
    objectName: "addUrlPage"
    property var handler: cAddUrlHelper

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10
        RowLayout {
            Layout.fillWidth: true
            Image {
                objectName: "addUrlImage"
                source: "qrc:/images/assistant/exclamation.png"
                sourceSize: Qt.size(32, 32)
            }
            Item { Layout.fillWidth: true }
            CloseTool { onClicked: cHelperWindow.hide() }
        }
        Label {
            objectName: "addUrlText"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            text: qsTr("You are trying to fill %1 page with the %2 item. Do you want to mark this %2 item as %1 for autofilling in future?")
                  .arg(page.handler.currentDomain).arg(page.handler.addingUrlItemTitle)
        }
        Item { Layout.fillHeight: true }
        Button {
            objectName: "yesButton"
            Layout.fillWidth: true
            text: qsTr("Yes")
            highlighted: true
            onClicked: page.handler.handleAddUrl(true)
        }
        Button {
            objectName: "autofillOnlyButton"
            Layout.fillWidth: true
            text: qsTr("Autofill Only")
            onClicked: page.handler.handleAddURLAutofillOnly()
        }
        Button {
            objectName: "newTabButton"
            visible: page.handler.autofillNewTabAvailable
            Layout.fillWidth: true
            text: qsTr("Autofill in New Tab")
            onClicked: page.handler.handleAutofillInNewTab()
        }
    }
}
