import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0
import KelvraStyle 1.0
import "../../globals"
import "../../globals/fontawesome.js" as FontAwesome
import "../../globals/links.js" as LinkText
import ".."

// Offers to keep a two-factor key for a site that supports two-factor
// authentication.
Rectangle {
    id: root

    property var twoFAmodel: []
    // Whether the offer stands, whatever the visibility of the box's parent.
    property bool shown: false
    property string helpLink: ""
    property var keyPopover: null
    readonly property alias saveButton: saveButton
    readonly property alias dontSaveButton: dontSaveButton
    readonly property alias messageText: messageLabel.text

    width: parent ? parent.width : implicitWidth
    implicitHeight: column.implicitHeight + 10
    color: "#007aff"
    visible: false
    radius: KelvraStyle.style === "Fusion" ? 5 : 0

    function inTrashOrArchive() {
        const uuid = gSidebarModel.selectedUUID
        return uuid === "trash" || uuid === "archived"
    }

    function setTwoFAalert() {
        if (inTrashOrArchive())
            return
        visible = false
        twoFAmodel = gDetailModel.twoFAoptions()
        helpLink = gDetailModel.twofaHelpLink
        let message = qsTr("You can enable 2FA for this account and save its authentication code in Kelvra.")
        if (helpLink !== "")
            message = "%1 %2".arg(message).arg(LinkText.anchor(helpLink, qsTr("Learn more"), Theme.textcolor))
        messageLabel.text = message
        const offered = twoFAmodel && twoFAmodel.length > 0
        const firstFinding = gDetailModel.showAlertPriority() === 7
        const inTwoFAGroup = gSidebarModel.selectedType === KelvraEnum.SidebarSelection_Audit
                && gSidebarModel.selectedUUID === "twoFA"
        shown = !gDetailModel.isTOTPExists() && !gDetailModel.isTwoFAExists() && offered
                && (firstFinding || inTwoFAGroup)
        visible = shown
    }

    function field(type, label, protectedValue) {
        return { type: type, label: label, value: protectedValue,
                 item_field_uid: gEditModel.fieldsModel.generateCustomUIDforNewField() }
    }

    function dontSave() {
        secret.setText(dontSaveButton.text)
        const record = field(".twoFA", qsTr("2FA"), secret.data)
        secret.setText("")
        shown = false
        visible = false
        keepOfferUnlessAdded(record)
    }

    function placePopover() {
        if (!keyPopover)
            return
        const point = saveButton.mapToItem(gRootItem, saveButton.width / 2, saveButton.height)
        keyPopover.showCaretAtX = point.x
        keyPopover.showCaretAtY = point.y
    }

    function openKeyEntry() {
        keyPopover = gPageStack.push(popoverComponent)
        placePopover()
    }

    function saveKey(key) {
        shown = false
        secret.setText(key)
        const record = field("totp", qsTr("One-time Code"), secret.data)
        secret.setText("")
        visible = false
        gPageStack.pop()
        keyPopover = null
        keepOfferUnlessAdded(record)
    }

    // A key the vault did not take is not gone: the offer shows again to try once more.
    function keepOfferUnlessAdded(record) {
        if (gEditModel.addTwoFAtoItem(gDetailModel.getUUID(), gDetailModel.itemVaultUUID, record))
            return
        shown = true
        visible = true
    }

    Component.onCompleted: setTwoFAalert()

    SecureText { id: secret }

    Connections {
        target: gDetailModel
        function onReload() { root.setTwoFAalert() }
    }
    Connections {
        target: gUIState
        function onItemVisibleChanged() {
            if (!gUIState.itemVisible) {
                root.shown = false
                root.visible = false
            }
        }
    }
    Connections {
        target: saveButton
        function onXChanged() { root.placePopover() }
        function onYChanged() { root.placePopover() }
    }

    Component {
        id: popoverComponent
        Popover {
            id: popover
            objectName: "twoFAPopover"
            showCaretRectOnTop: true
            showCaretRect: false

            function closeEntry() {
                keyField.clear()
                if (popover.isActivePage)
                    popover.dismiss()
                root.keyPopover = null
            }

            onCloseRequested: keyField.clear()

            Connections {
                target: cDeviceInfo
                function onModeChanged() {
                    if (cDeviceInfo.mode === "mobile")
                        popover.closeEntry()
                }
            }
            Connections {
                target: cAutolocker
                function onLocknow() { popover.closeEntry() }
            }

            ColumnLayout {
                spacing: 10
                Label {
                    text: qsTr("Enter secret key")
                    color: BaseLabel.color
                }
                TextField {
                    id: keyField
                    objectName: "keyField"
                    Layout.preferredWidth: 240
                }
                Button {
                    objectName: "doneButton"
                    text: qsTr("Done")
                    enabled: keyField.text !== ""
                    onClicked: {
                        const key = keyField.text
                        keyField.clear()
                        root.saveKey(key)
                    }
                }
            }
        }
    }

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 0

        RowLayout {
            spacing: 0
            Layout.fillWidth: true
            Item {
                Layout.preferredWidth: 48
                Layout.preferredHeight: 48
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 8
                FontImage {
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.top: parent.top
                    iconText: FontAwesome.alretIcons.twoFA
                    iconColor: "white"
                    iconSize: 20
                }
            }
            ColumnLayout {
                spacing: 0
                Layout.fillWidth: true
                Layout.topMargin: 8
                Label {
                    text: qsTr("Two-Factor Authentication Available")
                    color: "white"
                    font.bold: true
                    wrapMode: Text.WrapAnywhere
                    Layout.fillWidth: true
                }
                Item { implicitHeight: 4 }
                Label {
                    id: messageLabel
                    color: "white"
                    wrapMode: Text.WrapAnywhere
                    textFormat: Text.RichText
                    Layout.fillWidth: true
                    onLinkActivated: LinkText.openExternal(link)
                    PrefsLinkHandler {}
                }
            }
        }
        Item { implicitHeight: 8 }
        RowLayout {
            spacing: 10
            Layout.alignment: Qt.AlignRight
            Layout.bottomMargin: 10
            Layout.rightMargin: 10
            Layout.maximumWidth: root.width - 20
            PrefsAlertButton {
                id: dontSaveButton
                objectName: "dontSaveButton"
                text: qsTr("Don't save")
                onClicked: root.dontSave()
            }
            PrefsAlertButton {
                id: saveButton
                objectName: "twoFASaveButton"
                text: qsTr("Save")
                visible: gDetailModel.supportTotp
                onClicked: root.openKeyEntry()
            }
        }
    }
}
