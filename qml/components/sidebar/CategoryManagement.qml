import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0
import "../../controls"
import "../../globals"
import "../../globals/fontawesome.js" as FontAwesome

// The categories of the active vault: each can be shown in or hidden from the
// sidebar; the user's own ones can be renamed and deleted, and new ones added.
Item {
    id: root
    objectName: "CategoryManagement"

    property var categories: []
    property string failureText: ""
    readonly property alias list: list
    readonly property alias input: input
    readonly property alias confirm: confirm

    implicitWidth: 360
    implicitHeight: 440

    function reload() {
        categories = gTemplateModel.getAllCategories(gVaultModel.activeVaultUUID)
    }

    function isHidden(uuid) { return cPreferences.hiddenCategories.indexOf(uuid) >= 0 }

    // A category that the user made, in one vault: the only kind that can change.
    function isOwn(uuid) { return uuid.indexOf("-") >= 0 && uuid.indexOf(",") < 0 }

    function setShown(uuid, shown) {
        const hidden = cPreferences.hiddenCategories.filter(function (id) { return id !== uuid })
        if (!shown)
            hidden.push(uuid)
        cPreferences.hiddenCategories = hidden
        gSidebarModel.handleCategoriesHiddenEvent()
    }

    function askName(title, filled, chooser, handler) {
        input.titleText = title
        input.inputFilledText = filled
        input.vaultChooserVisible = chooser
        input.saveHandler = function (text, vault) {
            const failure = handler(text, vault)
            if (failure === "")
                refreshTimer.restart()
            return failure
        }
        input.x = Math.max(0, (root.width - input.width) / 2)
        input.y = 40
        input.open()
    }

    function addCategory() {
        askName(qsTr("Add Category"), "", true, function (text, vault) {
            if (text.trim() === "")
                return qsTr("The name can not be empty.")
            return gSidebarModel.sidebarCategoryNewClicked(text, 1010, vault)
        })
    }

    function renameCategory(uuid, name) {
        askName(qsTr("Rename Category"), name, false, function (text) {
            return gSidebarModel.sidebarCategoryRenamed(uuid, text)
        })
    }

    function deleteCategory(uuid, name) {
        confirm.messageText = qsTr("Are you sure you want to delete the category %1?").arg(name)
        confirm.acceptAction = function () {
            root.failureText = gSidebarModel.sidebarCategoryDeleteClicked(uuid)
            refreshTimer.restart()
        }
        confirm.open()
    }

    Component.onCompleted: reload()
    Connections {
        target: gVaultModel
        function onActiveVaultUUIDChanged() { root.reload() }
    }
    // The core's category events reach the sidebar first; the list follows its rebuild.
    Connections {
        target: gSidebarModel
        function onReload() { root.reload() }
    }
    Timer { id: refreshTimer; interval: 300; onTriggered: root.reload() }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 6
        RowLayout {
            Layout.fillWidth: true
            Label {
                text: qsTr("Show in sidebar")
                font.bold: true
                Layout.fillWidth: true
            }
            Button {
                objectName: "addCategoryButton"
                text: qsTr("Add Category")
                onClicked: root.addCategory()
            }
        }
        ListView {
            id: list
            objectName: "categoryList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: root.categories
            delegate: RowLayout {
                objectName: "categoryRow_" + modelData.uuid
                width: list.width
                readonly property bool own: root.isOwn(String(modelData.uuid))
                readonly property bool shown: !root.isHidden(String(modelData.uuid))
                CheckBox {
                    objectName: "shownBox"
                    checked: parent.shown
                    onToggled: root.setShown(String(modelData.uuid), checked)
                }
                Image {
                    width: 18; height: 18
                    sourceSize.width: 18; sourceSize.height: 18
                    source: FontAwesome.categoryIcons[String(modelData.icon)]
                            ? "image://fonticon/" + FontAwesome.categoryIcons[String(modelData.icon)] + ";" + BaseLabel.color : ""
                }
                Label {
                    textFormat: Text.PlainText
                    text: modelData.title
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                FontButton {
                    objectName: "renameButton"
                    iconText: FontAwesome.tool.edit
                    tooltipText: qsTr("Rename")
                    visible: parent.own && parent.shown
                    onClicked: root.renameCategory(String(modelData.uuid), modelData.title)
                }
                FontButton {
                    objectName: "deleteButton"
                    iconText: FontAwesome.tool.clear
                    tooltipText: qsTr("Delete")
                    visible: parent.own && parent.shown
                    onClicked: root.deleteCategory(String(modelData.uuid), modelData.title)
                }
            }
        }
        Label {
            objectName: "categoryFailure"
            text: root.failureText
            visible: text !== ""
            color: Theme.errorColor
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }

    InputPopover { id: input }
    ConfirmPopup {
        id: confirm
        objectName: "deleteCategoryConfirmation"
        property var acceptAction: null
        parent: Overlay.overlay
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? (parent.height - height) / 2 : 0
        titleText: qsTr("Warning")
        acceptButtonText: qsTr("Delete")
        onAccepted: if (acceptAction) acceptAction()
    }
}
