import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0
import "../screens.js" as Screens

// The selected item as it is stored: title, fields, tags and attachments.
// Values arrive protected; a sensitive one is never shown here.
Pane {
    id: page

    property var detailModel: gDetailModel
    property var rows: []
    property var attachments: []
    property var tags: []

    signal editRequested()

    // The share pop-up of the tools, over the main page stack.
    function share() {
        const fields = rows.filter(function (f) { return f.type !== "separator" && f.type !== "section" })
                           .map(function (f) { return { uid: f.uid, label: f.label } })
        const files = attachments.map(function (a) { return { uuid: a.uuid, name: a.name } })
        return gRootItem.gPageStack.push(Qt.resolvedUrl(Screens.url("SharePage")), {
            itemUUID: detailModel.getUUID(), vaultUUID: detailModel.itemVaultUUID, fields: fields, attachments: files })
    }

    function refresh() {
        var fields = []
        for (var i = 0; i < detailModel.fieldsModel.rowCount(); ++i)
            fields.push(detailModel.fieldsModel.get(i))
        rows = fields
        var files = []
        for (var j = 0; j < detailModel.attachmentsModel.rowCount(); ++j) {
            var row = detailModel.attachmentsModel.get(j)
            if (row.type !== "separator")
                files.push(row)
        }
        attachments = files
        tags = detailModel.getTags()
    }

    Connections {
        target: page.detailModel
        function onReload() { page.refresh() }
    }
    Component.onCompleted: refresh()

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        Label {
            objectName: "detailTitle"
            text: page.detailModel.showingItem ? page.detailModel.itemTitle : qsTr("No item selected")
            font.pixelSize: 20
            font.bold: true
        }

        Repeater {
            model: page.rows
            delegate: RowLayout {
                readonly property bool separator: modelData.type === "separator"
                readonly property bool heading: modelData.type === "section"
                Layout.fillWidth: true
                Label {
                    visible: !separator
                    text: modelData.label || ""
                    font.bold: heading
                    Layout.preferredWidth: 140
                }
                Label {
                    objectName: "detailValue_" + (modelData.label || "")
                    visible: !separator && !heading
                    text: modelData.sensitive ? "\u2022\u2022\u2022\u2022\u2022\u2022" : plain.text
                    Layout.fillWidth: true
                    SecureText { id: plain; data: modelData.value || "" }
                }
                Rectangle {
                    visible: separator
                    height: 1
                    color: "#d0d0d0"
                    Layout.fillWidth: true
                }
            }
        }

        Label {
            objectName: "detailTags"
            text: qsTr("Tags: %1").arg(page.tags.join(", "))
        }

        Label {
            objectName: "detailAttachments"
            text: qsTr("Attachments: %1").arg(page.attachments.map(function(a) { return a.name }).join(", "))
        }

        Button {
            objectName: "editButton"
            text: qsTr("Edit")
            enabled: page.detailModel.showingItem && !page.detailModel.readOnly
            onClicked: { page.detailModel.showEdit(); page.editRequested() }
        }

        Button {
            objectName: "shareButton"
            text: qsTr("Share")
            visible: typeof gRootItem !== "undefined"
            enabled: page.detailModel.showingItem && page.detailModel.canShare
            onClicked: page.share()
        }

        Item { Layout.fillHeight: true }
    }
}
