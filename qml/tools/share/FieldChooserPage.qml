import QtQuick 2.12
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3

// Which fields, note and attachments go into the share, and whether it is
// encrypted with a saved pre-shared key.
Page {
    id: page
    objectName: "FieldChooserPage"
    title: qsTr("Share Item")
    property var fields: []
    property var attachments: []
    property var chosenFields: ({})
    property var chosenAttachments: ({})
    property bool noteIncluded: false
    readonly property bool encrypted: pskBox.checked && keyBox.currentIndex >= 0
    signal shareClicked()

    function chosenFieldUids() { return fields.filter(f => chosenFields[f.uid] !== false).map(f => f.uid) }
    function chosenAttachmentUuids() { return attachments.filter(a => chosenAttachments[a.uuid] !== false).map(a => a.uuid) }
    function applyChoice() {
        gShareExporter.plain = false
        gShareExporter.passwordProtected = encrypted
        gShareExporter.useExistingPassPhrase = encrypted
        gShareExporter.existingPassphrase = encrypted ? gSharePassphraseModel.get(keyBox.currentIndex).password : ""
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        clip: true
        ColumnLayout {
            id: column
            x: 16; y: 16
            width: parent.width - 32
            spacing: 6
            Label { text: page.title; font.bold: true; font.pixelSize: 18 }
            Label { text: qsTr("Select the Fields You Want to Share"); font.bold: true }
            Switch {
                objectName: "allFields"
                text: qsTr("All Fields")
                checked: true
                onToggled: {
                    const all = {}
                    for (const f of page.fields) all[f.uid] = checked
                    page.chosenFields = all
                }
            }
            Repeater {
                model: page.fields
                Switch {
                    text: modelData.label
                    checked: page.chosenFields[modelData.uid] !== false
                    onToggled: { const c = page.chosenFields; c[modelData.uid] = checked; page.chosenFields = c }
                }
            }
            Switch { objectName: "includeNote"; text: qsTr("Include Note"); onToggled: page.noteIncluded = checked }
            Label { text: qsTr("Select Attachments to Share"); font.bold: true; visible: page.attachments.length > 0 }
            Switch {
                visible: page.attachments.length > 0
                text: qsTr("All Attachments")
                checked: true
                onToggled: {
                    const all = {}
                    for (const a of page.attachments) all[a.uuid] = checked
                    page.chosenAttachments = all
                }
            }
            Repeater {
                model: page.attachments
                Switch {
                    text: modelData.name
                    checked: page.chosenAttachments[modelData.uuid] !== false
                    onToggled: { const c = page.chosenAttachments; c[modelData.uuid] = checked; page.chosenAttachments = c }
                }
            }
            CheckBox {
                id: pskBox
                objectName: "encryptWithPsk"
                text: qsTr("Encrypt with PSK")
                enabled: keyBox.count > 0
            }
            RowLayout {
                visible: pskBox.checked
                Label { text: qsTr("Share with") }
                ComboBox {
                    id: keyBox
                    objectName: "keyBox"
                    Layout.fillWidth: true
                    model: gSharePassphraseModel
                    textRole: "title"
                }
            }
            Button {
                objectName: "shareButton"
                text: qsTr("Share")
                onClicked: { page.applyChoice(); page.shareClicked() }
            }
        }
    }
}
