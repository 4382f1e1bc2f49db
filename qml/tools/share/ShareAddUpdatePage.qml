import QtQuick 2.12
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3

// The shared item exists already: update it or add it as a new one.
Page {
    id: page
    objectName: "ShareAddUpdatePage"
    title: qsTr("Shared Item")
    readonly property bool several: gVaultModel.getAllExistingVault().length > 1
    signal addAsNew()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10
        Label { text: page.title; font.bold: true; font.pixelSize: 18 }
        Label {
            objectName: "existsText"
            // The shared title comes from outside: text, never markup.
            textFormat: Text.PlainText
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: page.several
                  ? qsTr("The item \"%1\" already exists in \"%2\" vault. What would you like to do?")
                        .arg(gShareImporter.itemTitle).arg(gVaultModel.getVaultNameForUUID(gShareImporter.vaultUUID))
                  : qsTr("The item \"%1\" already exists in Kelvra. What would you like to do?").arg(gShareImporter.itemTitle)
        }
        Label {
            objectName: "importErrorText"
            textFormat: Text.PlainText
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            visible: text !== ""
            color: "#E30601"
            text: gShareImporter.importError || ""
        }
        RowLayout {
            Button { objectName: "updateButton"; text: qsTr("Update Existing"); onClicked: gShareImporter.handleItemUpdate() }
            Button { objectName: "addNewButton"; text: qsTr("Add as New"); onClicked: page.addAsNew() }
        }
        Item { Layout.fillHeight: true }
    }
}
