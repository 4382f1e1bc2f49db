import QtQuick 2.12
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3

// What to print: the selected items, the listed items or a whole vault;
// printed only after the master password was checked.
Page {
    id: page
    objectName: "PrintPage"
    title: qsTr("Print")

    // The item list: selected item metas and all listed items.
    property var selectedItems: []
    property var listedItems: []
    property int scope: 0
    property string vaultUUID: "primary"
    property int vaultItemCount: 0
    property var authenticate: null
    property bool gateMissing: false
    readonly property int itemCount: scope === 0 ? selectedItems.length : (scope === 1 ? listedItems.length : vaultItemCount)
    readonly property var emptyTexts: [qsTr("No item is selected to print."), qsTr("No items found in the selected list."),
                                       qsTr("No items found in the selected vault.")]

    signal closeRequested()

    function countText() {
        if (itemCount < 1)
            return emptyTexts[scope]
        return itemCount === 1 ? qsTr("You are about to print %1 item in an unencrypted text format.").arg(itemCount)
                               : qsTr("You are about to print %1 items in an unencrypted text format.").arg(itemCount)
    }
    function chooseVault(index) {
        const rows = vaultRows()
        if (index < 0 || index >= rows.length)
            return
        vaultUUID = rows[index].vault_uuid
        vaultItemCount = rows[index].vault_items_count
    }
    function vaultRows() {
        return gVaultModel.getAllExistingVault()
    }
    function runPrint() {
        if (scope === 0)
            gPrintModel.printSelected(selectedItems)
        else if (scope === 1)
            gPrintModel.printSelected(listedItems)
        else
            gPrintModel.printVault(vaultUUID)
        closeRequested()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10
        Label { text: page.title; font.bold: true; font.pixelSize: 18 }
        Label {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: qsTr("Your data will be printed in an unencrypted text format which is highly insecure.")
        }
        ButtonGroup { id: scopes }
        Repeater {
            model: [qsTr("Selected items"), qsTr("All items in the selected list"), qsTr("All items in the vault")]
            RadioButton {
                objectName: "scope" + index
                text: modelData
                checked: page.scope === index
                ButtonGroup.group: scopes
                onToggled: if (checked) page.scope = index
            }
        }
        RowLayout {
            visible: page.scope === 2
            Label { text: qsTr("Select Vault:") }
            ComboBox {
                objectName: "vaultPicker"
                Layout.fillWidth: true
                model: page.vaultRows()
                textRole: "vault_name"
                onActivated: page.chooseVault(index)
                Component.onCompleted: page.chooseVault(0)
            }
        }
        Label {
            objectName: "countText"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: page.countText()
        }
        Label {
            visible: page.gateMissing
            color: "#E30601"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: qsTr("The master password cannot be checked here, so nothing is printed.")
        }
        BusyIndicator { id: busy; visible: false; running: visible }
        RowLayout {
            Button { text: qsTr("Cancel"); onClicked: page.closeRequested() }
            Button {
                objectName: "nextButton"
                text: qsTr("Next")
                enabled: page.itemCount > 0
                onClicked: {
                    if (page.authenticate)
                        page.authenticate(page.runPrint)
                    else
                        page.gateMissing = true
                }
            }
        }
        Item { Layout.fillHeight: true }
    }
    Connections {
        target: gPrintModel
        function onPrintingInProgress(progress) { busy.visible = progress }
    }
}
