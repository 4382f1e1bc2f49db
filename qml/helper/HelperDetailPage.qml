import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3

// One item of the assistant's list: its visible fields, note and tags, with
// copy, open, favourite and edit.
Item {
    id: page
    objectName: "detailPage"
    property var model: cHelperDetailModel
    property var tags: []
    property var rows: []
    property bool copied: false
    signal back()
    signal edit()

    // The field rows are read through get(); the model hands out no indexes.
    function refresh() {
        var list = []
        for (var i = 0; i < page.model.fieldsModel.rowCount(); ++i)
            list.push(page.model.fieldsModel.get(i))
        page.rows = list
        page.tags = page.model.getTags()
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
        onActivated: { page.model.copyFirstFieldOfType("password"); page.copied = true }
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
                    visible: field.type !== "separator" && field.type !== "section"
                    Layout.fillWidth: true
                    Label {
                        Layout.fillWidth: true
                        // Values stay protected; the page offers them through copying.
                        text: "\u2022\u2022\u2022\u2022\u2022\u2022"
                    }
                    ToolButton {
                        objectName: "copy_" + field.type
                        text: qsTr("Copy")
                        onClicked: {
                            if (field.type === "username" || field.type === "email")
                                page.model.copyUsername()
                            else
                                page.model.copyFirstFieldOfType(field.type)
                            page.copied = true
                            page.model.contentCopiedToClipboard()
                        }
                    }
                    ToolButton {
                        visible: field.type === "url"
                        text: qsTr("Open")
                        onClicked: page.model.handleUrlCicked(field.item_field_uid, "")
                    }
                }
            }
        }
        Label {
            objectName: "detailNote"
            visible: page.model.itemNote.length > 0
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            text: page.model.itemNote
        }
        Label {
            objectName: "detailTags"
            visible: page.tags.length > 0
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: page.tags.join(", ")
        }
        Label {
            objectName: "copiedNotice"
            visible: page.copied
            text: qsTr("Copied to Clipboard")
            Timer { running: parent.visible; interval: 1500; onTriggered: page.copied = false }
        }
    }
}
