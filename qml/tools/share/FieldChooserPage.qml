import QtQuick 2.12
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import "../../controls" as Controls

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

    // The entries of dragged rows in the order they are shown.
    function entryIn(item) {
        if (item.entry !== undefined)
            return item.entry
        for (let i = 0; i < item.children.length; ++i) {
            const found = entryIn(item.children[i])
            if (found !== undefined)
                return found
        }
        return undefined
    }
    function shownEntries(repeater, fallback) {
        const rows = []
        for (let i = 0; i < repeater.count; ++i)
            if (repeater.itemAt(i))
                rows.push(repeater.itemAt(i))
        if (rows.length !== fallback.length)
            return fallback
        rows.sort((a, b) => a.visualIndex - b.visualIndex)
        return rows.map(row => entryIn(row))
    }
    function chosenFieldUids() {
        return shownEntries(fieldRows, fields).filter(f => chosenFields[f.uid] !== false).map(f => f.uid)
    }
    function chosenAttachmentUuids() {
        return shownEntries(attachmentRows, attachments).filter(a => chosenAttachments[a.uuid] !== false).map(a => a.uuid)
    }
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
            // The rows can be dragged into another order.
            Column {
                Layout.fillWidth: true
                Controls.DragableRepeater {
                    id: fieldRows
                    objectName: "fieldRows"
                    backendModel: page.fields
                    dropMime: "kelvraitem/field"
                    function buildDelegateItem(parent, index) { fieldSwitch.createObject(parent, { field: page.fields[index] }) }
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
            Column {
                Layout.fillWidth: true
                Controls.DragableRepeater {
                    id: attachmentRows
                    objectName: "attachmentRows"
                    backendModel: page.attachments
                    dropMime: "kelvraitem/attachment"
                    function buildDelegateItem(parent, index) {
                        attachmentSwitch.createObject(parent, { attachment: page.attachments[index] })
                    }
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

    Component {
        id: fieldSwitch
        Switch {
            property var field: ({})
            readonly property var entry: field
            objectName: "fieldSwitch"
            text: field.label || ""
            // Labels and file names are shown as typed, never as markup.
            contentItem: Label {
                leftPadding: parent.indicator && !parent.mirrored ? parent.indicator.width + parent.spacing : 0
                rightPadding: parent.indicator && parent.mirrored ? parent.indicator.width + parent.spacing : 0
                text: parent.text
                textFormat: Text.PlainText
                font: parent.font
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
            }
            checked: page.chosenFields[field.uid] !== false
            onToggled: { const c = page.chosenFields; c[field.uid] = checked; page.chosenFields = c }
        }
    }
    Component {
        id: attachmentSwitch
        Switch {
            property var attachment: ({})
            readonly property var entry: attachment
            objectName: "attachmentSwitch"
            text: attachment.name || ""
            // Labels and file names are shown as typed, never as markup.
            contentItem: Label {
                leftPadding: parent.indicator && !parent.mirrored ? parent.indicator.width + parent.spacing : 0
                rightPadding: parent.indicator && parent.mirrored ? parent.indicator.width + parent.spacing : 0
                text: parent.text
                textFormat: Text.PlainText
                font: parent.font
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
            }
            checked: page.chosenAttachments[attachment.uuid] !== false
            onToggled: { const c = page.chosenAttachments; c[attachment.uuid] = checked; page.chosenAttachments = c }
        }
    }
}
