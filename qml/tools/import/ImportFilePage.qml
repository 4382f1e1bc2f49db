import QtQuick 2.12
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3

// The document is read: choose the vault and import it.
Page {
    id: ready
    objectName: "ImportFilePage"

    property var importer: null
    property int itemsCount: 0
    property string sourceName: ""
    readonly property var vaults: gVaultModel.getAllExistingVault()
    readonly property var chosenVault: vaults.length > 0 ? vaults[vaultBox.currentIndex] : ({ vault_uuid: "primary", vault_name: "Primary" })

    signal done()
    signal backRequested()

    title: qsTr("Import from %1").arg(sourceName)

    Connections {
        target: ready.importer
        function onInternalImportCompleted(success) {
            if (!success)
                return
            resultText.text = (ready.itemsCount > 1
                               ? qsTr("%1 items have been successfully imported into %2.")
                               : qsTr("%1 item has been successfully imported into %2."))
                .arg(ready.itemsCount).arg("\"" + ready.chosenVault.vault_name + "\" " + qsTr("Vault"))
            successPopup.open()
            gVaultModel.setActiveVaultUUID(ready.chosenVault.vault_uuid)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8

        Label {
            text: ready.title
            font.pixelSize: 20
            font.bold: true
        }
        Label {
            text: qsTr("Ready to Import")
            font.bold: true
        }
        Label {
            objectName: "countLabel"
            text: (ready.itemsCount === 1 ? qsTr("%1 item found.") : qsTr("%1 items found.")).arg(ready.itemsCount)
        }
        Label {
            visible: ready.vaults.length > 1
            text: qsTr("Select the vault in which you want to import data:")
        }
        ComboBox {
            id: vaultBox
            objectName: "vaultBox"
            visible: ready.vaults.length > 1
            Layout.fillWidth: true
            model: ready.vaults.map(function (v) { return v.vault_name })
        }
        Label {
            objectName: "importError"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            color: "#c62828"
            text: ready.importer ? ready.importer.error : ""
            visible: text !== ""
        }
        Item { Layout.fillHeight: true }
        RowLayout {
            BusyIndicator {
                running: ready.importer !== null && ready.importer.running
                visible: running
                implicitWidth: 32
                implicitHeight: 32
            }
            Item { Layout.fillWidth: true }
            Button {
                text: qsTr("Back")
                enabled: ready.importer !== null && !ready.importer.running
                onClicked: ready.backRequested()
            }
            Button {
                objectName: "importButton"
                text: qsTr("Continue")
                enabled: ready.importer !== null && !ready.importer.running
                onClicked: ready.importer.startInternalImport(ready.chosenVault.vault_uuid)
            }
        }
    }

    Popup {
        id: successPopup
        objectName: "successPopup"
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.NoAutoClose
        ColumnLayout {
            Label {
                text: qsTr("Success")
                font.bold: true
            }
            Label { id: resultText; objectName: "successText" }
            Button {
                objectName: "doneButton"
                text: qsTr("Done")
                Layout.alignment: Qt.AlignRight
                onClicked: {
                    successPopup.close()
                    ready.done()
                }
            }
        }
    }
}
