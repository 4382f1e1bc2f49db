import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import QtQuick.Controls 2.3 as Controls
import Kelvra 1.0
import "../globals"
import "../globals/fontawesome.js" as FontAwesome
import "../actions/menubuilder.js" as MenuBuilder

// A list of passwords (a field's history, generated passwords) with copy,
// fill, delete and restore actions.
ListPane {
    id: root

    property alias model: list.model
    property bool isHelper: false
    property bool sensitive: true
    property bool showEmptyIndicator: false
    property bool showCopyAction: false
    property bool showDeleteAction: false
    property bool showRestoreAction: false
    property bool showFillAction: false
    property string emptyIcon: ""
    property string emptyText: ""
    readonly property alias list: list

    signal copyClicked(string copiedText)
    signal deleteClicked(string uuid)
    signal restoreClicked(int index)
    signal fillClicked(string fillText)

    function updateVisiblity() {
        const rows = list.count > 0
        list.visible = rows
        emptyIndicator.visible = !rows
    }

    Component.onCompleted: {
        if (showEmptyIndicator)
            updateVisiblity()
    }

    BaseListView {
        id: list
        objectName: "passwordListView"
        anchors.fill: parent
        anchors.topMargin: 10
        clip: true
        model: ListModel {}

        delegate: Item {
            id: row
            width: list.width
            height: content.implicitHeight + 15

            property bool masked: root.sensitive
            property var menu: null

            SecureText {
                id: secret
                readOnly: true
                data: model.password
            }

            function copyPlain() { root.copyClicked(secret.text) }

            Controls.Action { id: deleteAction; text: qsTr("Delete"); onTriggered: root.deleteClicked(model.uuid) }
            Controls.Action { id: restoreAction; text: qsTr("Restore"); onTriggered: root.restoreClicked(index) }
            Controls.Action { id: copyAction; text: qsTr("Copy"); onTriggered: row.copyPlain() }
            Controls.Action { id: fillAction; text: qsTr("Fill"); onTriggered: root.fillClicked(model.password) }

            Component.onCompleted: {
                menu = MenuBuilder.getMenuTemplate(row, root.isHelper)
                if (root.showDeleteAction)
                    menu.addAction(deleteAction, false)
                if (root.showRestoreAction)
                    menu.addAction(restoreAction, false)
                if (root.showCopyAction)
                    menu.addAction(copyAction, false)
                if (root.showFillAction)
                    menu.addAction(fillAction, false)
            }

            function popupMenu(x, y) {
                if (!menu || menu.count < 1)
                    return false
                if (cDeviceInfo.showNativeMenus) {
                    menu.popup(row, x, y)
                } else {
                    menu.x = x
                    menu.y = y
                    menu.open()
                }
                return true
            }

            TouchMenuHandler { onMenuRequested: row.popupMenu(x, y) }

            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.RightButton
                onClicked: row.popupMenu(mouse.x, mouse.y)
            }

            RowLayout {
                id: content
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter

                ColumnLayout {
                    spacing: 1
                    Layout.fillWidth: true
                    Label {
                        textFormat: Text.PlainText
                        text: model.title !== undefined ? model.title : ""
                        visible: text !== ""
                        opacity: 0.8
                        wrapMode: Text.WrapAnywhere
                        font.pointSize: BaseLabel.font.pointSize - 1
                        Layout.fillWidth: true
                    }
                    PasswordLabel {
                        objectName: "rowPassword"
                        secureText: secret
                        setColors: true
                        masked: row.masked
                        Layout.fillWidth: true
                    }
                    Label {
                        text: model.updateTime !== undefined ? model.updateTime : ""
                        visible: text !== ""
                        opacity: 0.8
                        wrapMode: Text.WrapAnywhere
                        font.pointSize: BaseLabel.font.pointSize - 2
                        Layout.fillWidth: true
                    }
                }
                FontButton {
                    objectName: "showButton"
                    Layout.preferredWidth: 30
                    opacity: 0.4
                    visible: root.sensitive
                    iconText: row.masked ? FontAwesome.tool.show : FontAwesome.tool.hide
                    onClicked: row.masked = !row.masked
                }
                FontButton {
                    objectName: "copyButton"
                    Layout.preferredWidth: 30
                    opacity: 0.4
                    visible: root.showCopyAction
                    iconText: FontAwesome.tool.copy
                    onClicked: row.copyPlain()
                }
            }
        }
    }

    ColumnLayout {
        id: emptyIndicator
        objectName: "emptyIndicator"
        anchors.centerIn: parent
        width: parent.width
        visible: false
        Image {
            source: root.emptyIcon
            visible: root.emptyIcon !== ""
            sourceSize.width: 200
            sourceSize.height: 200
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            text: root.emptyText
            font.bold: true
            font.pointSize: BaseLabel.font.pointSize + 1
            opacity: 0.4
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            Layout.topMargin: 10
            Layout.preferredWidth: parent.width - 20
            Layout.alignment: Qt.AlignHCenter
        }
    }
}
