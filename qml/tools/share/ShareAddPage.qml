import QtQuick 2.12
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3

// Adds the shared item as a new item, to the vault the user picks.
Page {
    id: page
    objectName: "ShareAddPage"
    title: qsTr("Shared Item")
    readonly property var vaults: gVaultModel.getAllExistingVault()
    readonly property bool several: vaults.length > 1
    property string chosenVault: "primary"
    signal cancelled()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10
        Label { text: page.title; font.bold: true; font.pixelSize: 18 }
        Label {
            objectName: "addText"
            // The shared title comes from outside: text, never markup.
            textFormat: Text.PlainText
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: page.several ? qsTr("Please choose the vault in which you want to add item \"%1\":").arg(gShareImporter.itemTitle)
                               : qsTr("You are about to add an item \"%1\" in Kelvra. Continue?").arg(gShareImporter.itemTitle)
        }
        ComboBox {
            objectName: "vaultPicker"
            Layout.fillWidth: true
            visible: page.several
            model: page.vaults
            textRole: "vault_name"
            onActivated: page.chosenVault = page.vaults[index].vault_uuid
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
            Button { text: qsTr("Cancel"); onClicked: { gShareImporter.discardCurrentItem(); page.cancelled() } }
            Button {
                objectName: "addButton"
                text: page.several ? qsTr("Add") : qsTr("Yes")
                onClicked: gShareImporter.handleItemAdd(page.chosenVault)
            }
        }
        Item { Layout.fillHeight: true }
    }
}
