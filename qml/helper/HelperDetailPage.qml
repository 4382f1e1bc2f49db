import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0

// One item of the assistant's list: its visible fields, note and tags, with
// copy, open, favourite and edit.
Item {
    id: page
    objectName: "detailPage"
    property var model: cHelperDetailModel
    property var tags: []
    // The model holds the note as the core's protected text.
    SecureText {
        id: note
        data: page.model.itemNote
    }
    property var rows: []
    property bool copied: false
    property bool favorite: false
    property string errorText: ""
    signal back()
    signal edit()

    // Every copy and every opened address counts as using the item.
    function noteCopied() {
        page.copied = true
        page.model.addCurrentItemToRecent()
        page.model.contentCopiedToClipboard()
    }

    // The field rows are read through get(); the model hands out no indexes.
    function refresh() {
        var list = []
        for (var i = 0; i < page.model.fieldsModel.rowCount(); ++i)
            list.push(page.model.fieldsModel.get(i))
        page.rows = list
        page.tags = page.model.getTags()
        page.favorite = page.model.isFavorite()
        page.errorText = ""
    }

    Component.onCompleted: { model.isDetailVisible = true; refresh() }
    Component.onDestruction: model.isDetailVisible = false
    Connections {
        target: page.model
        function onReload() { page.refresh() }
        function onPopDetail() { page.back() }
    }
    Shortcut {
        sequence: "Ctrl+C"
        enabled: page.model.passwordExists
        onActivated: { page.model.copyFirstFieldOfType("password"); page.noteCopied() }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 6
        RowLayout {
            Layout.fillWidth: true
            ToolButton {
                objectName: "backButton"
                text: "\u2190"
                onClicked: page.back()
            }
            Label {
                objectName: "detailTitle"
                Layout.fillWidth: true
                text: page.model.itemTitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.bold: true
            }
            ToolButton {
                objectName: "favButton"
                text: page.favorite ? "\u2605" : "\u2606"
                ToolTip.text: page.favorite ? qsTr("Remove from Favorites") : qsTr("Add to Favorites")
                ToolTip.visible: hovered
                onClicked: {
                    if (page.model.setItemFav(!page.favorite)) {
                        page.favorite = !page.favorite
                        page.errorText = ""
                    } else {
                        page.errorText = qsTr("The item could not be changed.")
                    }
                }
            }
            ToolButton {
                objectName: "launchButton"
                visible: page.model.urlExists
                text: qsTr("Open")
                ToolTip.text: qsTr("Open the website")
                ToolTip.visible: hovered
                onClicked: { page.model.addCurrentItemToRecent(); page.model.launchURL() }
            }
            ToolButton {
                objectName: "dockButton"
                text: cHelperWindow.sticked ? qsTr("Undock") : qsTr("Dock")
                onClicked: cHelperWindow.sticked = !cHelperWindow.sticked
            }
            ToolButton {
                objectName: "editButton"
                text: qsTr("Edit")
                ToolTip.text: qsTr("Edit")
                ToolTip.visible: hovered
                onClicked: { page.model.showEdit(); page.edit() }
            }
            CloseTool { onClicked: cHelperWindow.hide() }
        }
        ListView {
            id: fields
            objectName: "detailFields"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: page.rows
            delegate: ColumnLayout {
                readonly property var field: modelData
                width: fields.width
                Rectangle {
                    visible: field.type === "separator"
                    Layout.fillWidth: true
                    height: 1
                    color: "#d0d0d0"
                }
                Label {
                    visible: field.type !== "separator"
                    text: field.type === "section" ? String(field.label).toUpperCase() : String(field.label || field.type)
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    font.bold: field.type === "section"
                }
                RowLayout {
                    id: valueRow
                    visible: field.type !== "separator" && field.type !== "section"
                    Layout.fillWidth: true
                    // A sensitive value stays hidden until asked for.
                    property bool revealed: false
                    readonly property bool sensitive: !!field.sensitive
                    SecureText { id: plain; data: valueRow.visible ? (field.value || "") : "" }
                    Label {
                        objectName: "value_" + field.item_field_uid
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        text: valueRow.sensitive && !valueRow.revealed ? "\u2022\u2022\u2022\u2022\u2022\u2022" : plain.text
                    }
                    ToolButton {
                        objectName: "reveal_" + field.item_field_uid
                        visible: valueRow.sensitive
                        text: valueRow.revealed ? qsTr("Hide") : qsTr("Show")
                        onClicked: valueRow.revealed = !valueRow.revealed
                    }
                    ToolButton {
                        objectName: "copy_" + field.item_field_uid
                        text: qsTr("Copy")
                        onClicked: { page.model.copyFieldWithUid(field.item_field_uid); page.noteCopied() }
                    }
                    ToolButton {
                        objectName: "open_" + field.item_field_uid
                        visible: field.type === "url"
                        text: qsTr("Open")
                        onClicked: { page.model.addCurrentItemToRecent(); page.model.handleUrlCicked(field.item_field_uid, "") }
                    }
                }
            }
        }
        Label {
            objectName: "detailNote"
            visible: note.length > 0
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            text: note.text
        }
        Label {
            objectName: "detailTags"
            visible: page.tags.length > 0
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: page.tags.join(", ")
        }
        Label {
            objectName: "detailError"
            visible: page.errorText !== ""
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            color: "#c62828"
            text: page.errorText
        }
        Label {
            objectName: "copiedNotice"
            visible: page.copied
            text: qsTr("Copied to Clipboard")
            Timer { running: parent.visible; interval: 1500; onTriggered: page.copied = false }
        }
    }
}
