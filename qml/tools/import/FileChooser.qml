import QtQuick 2.12
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0
import "../../globals/links.js" as Links

// Picks the export file of one source and reads it into the import document.
Page {
    id: chooser
    objectName: "FileChooser"

    property var source: ({ name: "", formats: [] })
    readonly property var format: source.formats.length > 0 ? source.formats[formatBox.currentIndex] : ({ key: "" })
    readonly property bool preformatted: source.preformatted === true
    readonly property bool pifFolder: format.key === "1password-pif"
    property string message: ""
    readonly property alias importer: importer

    signal documentRead(int itemsCount)
    signal backRequested()

    title: qsTr("Import from %1").arg(source.name)

    PasswordImport {
        id: importer
        selectedPwdManagerName: chooser.source.name
        shortName: chooser.format.key
        onExternalImportCompleted: {
            if (importer.error !== "")
                return
            if (itemsCount === 0)
                chooser.message = qsTr("Nothing to Import.")
            else
                chooser.documentRead(itemsCount)
        }
    }

    FilePickerDialog { id: dialog }

    function pickFile() {
        chooser.message = ""
        dialog.setFilters([qsTr("Document files (*.json *.txt *.1pif *.xml *.csv )"), qsTr("All files (*)")])
        dialog.setTitle(chooser.title)
        if (!pifFolder) {
            const picked = dialog.selectFile(false)
            if (picked !== "")
                importer.fileurl = picked
            return
        }
        const folder = dialog.selectFolder(false)
        if (folder === "")
            return
        let pif = folder + "/data.1pif"
        if (!gUtilityWorker.fileExists(pif))
            pif = gUtilityWorker.findPIFfile(folder)
        if (pif === "")
            chooser.message = qsTr("No PIF file present in selected folder.")
        else
            importer.fileurl = pif
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8

        Label {
            text: chooser.title
            font.pixelSize: 20
            font.bold: true
        }
        Label {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: chooser.preformatted
                  ? qsTr("Please put your items in different pre-formatted CSV files for Logins, Credit cards, Notes and Others. And then choose the respective file type individually for importing their items.")
                  : qsTr("Before importing your data to Kelvra, you first need to export it from %1 to any of their unencrypted file format supported by Kelvra.").arg(chooser.source.name)
        }
        Label {
            objectName: "csvFormatsLink"
            visible: chooser.preformatted
            text: Links.anchor(importer.csvFormatsUrl, qsTr("See CSV Formats"), palette.link)
            textFormat: Text.StyledText
            onLinkActivated: Links.openExternal(link)
        }
        Label {
            text: chooser.preformatted ? qsTr("Select CSV file type:") : qsTr("Unencrypted File Formats of %1").arg(chooser.source.name)
        }
        ComboBox {
            id: formatBox
            objectName: "formatBox"
            Layout.fillWidth: true
            model: chooser.source.formats.map(function (f) { return f.name })
        }
        // Its place is kept while another type is chosen, so that the file row does not move.
        Label {
            objectName: "othersNote"
            Layout.fillWidth: true
            visible: chooser.source.formats.some(function (f) { return f.key === "generic-csv-other" })
            opacity: chooser.format.key === "generic-csv-other" ? 1 : 0
            wrapMode: Text.WordWrap
            text: qsTr("Items for CSV type \"Others\" will be added to the Miscellaneous category.")
        }
        RowLayout {
            Layout.fillWidth: true
            TextField {
                objectName: "fileField"
                Layout.fillWidth: true
                readOnly: true
                text: importer.fileurl.replace(/^file:\/\//, "")
            }
            Button {
                objectName: "pickButton"
                text: chooser.preformatted ? qsTr("Select CSV File") : chooser.pifFolder ? qsTr("Select Folder") : qsTr("Select File")
                enabled: !importer.running
                onClicked: chooser.pickFile()
            }
        }
        Label {
            objectName: "errorLabel"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            color: "#c62828"
            text: importer.error !== "" ? importer.error : chooser.message
            visible: text !== ""
        }
        Item { Layout.fillHeight: true }
        RowLayout {
            BusyIndicator {
                running: importer.running
                visible: running
                implicitWidth: 32
                implicitHeight: 32
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "backButton"
                text: importer.running ? qsTr("Cancel") : qsTr("Back")
                onClicked: importer.running ? importer.cancelExternalImport() : chooser.backRequested()
            }
            Button {
                objectName: "continueButton"
                text: qsTr("Continue")
                enabled: importer.fileurl !== "" && !importer.running
                onClicked: {
                    chooser.message = ""
                    importer.startExternalImport()
                }
            }
        }
    }
}
