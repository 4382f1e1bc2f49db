import QtQuick 2.12
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0

// Exports one vault into an unencrypted file after the master password was
// checked; says how it went.
Page {
    id: page
    objectName: "ExportPage"
    title: qsTr("Export")

    property string vaultUUID: "primary"
    property string vaultName: ""
    property int vaultItemCount: 1
    property bool started: false
    property bool failed: false
    readonly property bool vaultEmpty: vaultItemCount < 1
    readonly property var formats: [".json", ".csv", ".txt"]
    readonly property var filters: [qsTr("JSON files (*.json)"), qsTr("CSV files (*.csv)"), qsTr("TEXT files (*.txt)")]
    readonly property alias controller: passwordExport
    // The master-password check: called with the function that runs the export.
    property var authenticate: null

    signal doneClicked()

    function chooseVault(uuid) {
        vaultUUID = uuid
        const rows = gVaultModel.getAllExistingVault()
        for (const row of rows)
            if (row.vault_uuid === uuid) {
                vaultName = row.vault_name
                vaultItemCount = row.vault_items_count
            }
    }
    function runExport() {
        started = true
        failed = false
        message.text = qsTr("Please wait…")
        passwordExport.startExportProcess(vaultUUID)
    }
    function requestExport() {
        if (authenticate)
            authenticate(runExport)
        else
            failed = true
    }

    PasswordExport {
        id: passwordExport
        onExportCompleted: {
            if (success) {
                message.text = qsTr("The data of the %1 vault has been exported successfully.").arg(page.vaultName)
            } else {
                page.failed = true
                message.text = qsTr("The export did not succeed. Please choose another location and try again.")
                page.started = false
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10

        Label {
            id: message
            objectName: "exportMessage"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            color: page.failed ? "#E30601" : palette.text
            text: qsTr("Your data will be exported in an unencrypted file which is highly insecure. We recommend you to delete the file immediately after the use.")
        }
        Label {
            objectName: "gateMissing"
            Layout.fillWidth: true
            visible: page.failed && !page.authenticate
            color: "#E30601"
            wrapMode: Text.WordWrap
            text: qsTr("The master password cannot be checked here, so nothing is exported.")
        }
        Label {
            visible: vaultPicker.count > 1 && !page.started
            text: qsTr("Select Vault You Want to Export:")
        }
        ComboBox {
            id: vaultPicker
            objectName: "vaultPicker"
            Layout.fillWidth: true
            visible: count > 1 && !page.started
            model: gVaultModel.getAllExistingVault()
            textRole: "vault_name"
            onActivated: page.chooseVault(model[index].vault_uuid)
        }
        ColumnLayout {
            Layout.fillWidth: true
            visible: !page.vaultEmpty && !page.started
            Label { text: qsTr("Select Format of File:") }
            ComboBox {
                id: formatBox
                objectName: "formatBox"
                Layout.fillWidth: true
                model: page.formats
                onActivated: passwordExport.exportFormat = page.formats[index]
            }
            Label {
                visible: formatBox.currentIndex > 0
                color: "#E30601"
                text: qsTr("The attachments will not be exported with this format.")
            }
            Label { text: qsTr("Include:") }
            RowLayout {
                CheckBox {
                    objectName: "includeTrashed"
                    text: qsTr("Trashed")
                    checked: passwordExport.includeTrashed
                    onToggled: passwordExport.includeTrashed = checked
                }
                CheckBox {
                    objectName: "includeArchived"
                    text: qsTr("Archived")
                    checked: passwordExport.includeArchived
                    onToggled: passwordExport.includeArchived = checked
                }
            }
            Label { text: qsTr("Choose Location:") }
            RowLayout {
                TextField {
                    id: locationField
                    objectName: "locationField"
                    Layout.fillWidth: true
                    readOnly: true
                    text: passwordExport.filePath
                    Keys.onReturnPressed: chooseButton.clicked()
                    Keys.onEnterPressed: chooseButton.clicked()
                }
                Button {
                    id: chooseButton
                    objectName: "chooseLocation"
                    text: qsTr("Browse")
                    onClicked: {
                        const dialog = Qt.createQmlObject("import Kelvra 1.0; FilePickerDialog {}", page)
                        dialog.setFilters([page.filters[formatBox.currentIndex]])
                        dialog.setDefaultName("kelvra-export" + page.formats[formatBox.currentIndex])
                        dialog.setSensitive(true)
                        const path = dialog.saveFile(true)
                        dialog.destroy()
                        if (path)
                            passwordExport.filePath = path
                    }
                }
            }
        }
        BusyIndicator { visible: passwordExport.running; running: visible }
        Button {
            objectName: "exportButton"
            visible: !page.vaultEmpty && !page.started
            enabled: passwordExport.filePath !== ""
            text: qsTr("Export")
            onClicked: page.requestExport()
        }
        Button {
            objectName: "doneButton"
            // Also after a failure: the user must be able to leave.
            visible: passwordExport.finished
            text: qsTr("Done")
            onClicked: page.doneClicked()
        }
        Label {
            visible: page.vaultEmpty
            color: "red"
            text: qsTr("No Item Present in the current vault")
        }
        Item { Layout.fillHeight: true }
    }
    Component.onCompleted: chooseVault(vaultUUID)
}
