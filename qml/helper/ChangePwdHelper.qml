import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import "../controls"
import "../globals/fontawesome.js" as FontAwesome
import "../screens.js" as Screens
import "../tools/generator/GeneratorLaunchType.js" as LaunchType

// The change-password page: pick the login, give the new password, and the
// browser fills the site's form with it.
Item {
    id: page
    objectName: "changePwdPage"
    property var handler: cChangePwdHandler
    property bool generating: false
    readonly property var emptyInfo: handler.emptyIndicatorInfo()

    signal openDetail()

    // The login's own page over this one, answering this page's browser.
    function showDetail(index) {
        cHelperDetailModel.handleItemSelected(page.handler.getItem(index), page.handler.clientUUID())
        page.openDetail()
    }

    // The tools' generator hands its password over as plain text for the site's
    // form; its fill answers the browser at once.
    property var generatorPopup: null
    function openGenerator() {
        if (!generatorPopup) {
            const component = Qt.createComponent(Screens.url("GeneratorPopup"))
            if (component.status !== Component.Ready)
                return null
            generatorPopup = component.createObject(page, { launchType: LaunchType.extension })
            generatorPopup.filled.connect(function (password) {
                passwordField.text = password
                page.fill()
            })
        }
        // The page's own site: the list's domain is empty while no browser request is open.
        generatorPopup.domain = page.handler.domain
        generatorPopup.open()
        return generatorPopup
    }
    function fill() {
        if (page.handler.handleFillPassword(passwordField.text))
            page.generating = false
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 6
        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: qsTr("Change Password")
                font.bold: true
            }
            CloseTool { onClicked: cHelperWindow.hide() }
        }
        Label {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            font.pixelSize: 11
            text: qsTr("Double click on the item, choose a strong password and Kelvra will fill the required fields automatically.")
        }
        VaultPicker {
            id: vaults
            objectName: "changeVaultPicker"
            Layout.fillWidth: true
            // The handler keeps the chosen vault for the window's life; the picker starts on it.
            preferred: page.handler.selectedVaultUUID.length > 0 ? page.handler.selectedVaultUUID : defaultVault
            // Only the user's choices go back: the picker's first index while it is made is none.
            property bool made: false
            Component.onCompleted: made = true
            onVaultUuidChanged: if (made) page.handler.selectedVaultUUID = vaultUuid
        }
        Label {
            objectName: "changeHeader"
            visible: page.handler.headerText.length > 0
            text: page.handler.headerText
            textFormat: Text.PlainText
        }
        ListView {
            id: list
            objectName: "changeList"
            visible: !page.generating
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: page.handler.proxyModel
            delegate: PlainTextDelegate {
                objectName: "changeRow" + index
                width: list.width
                text: model.title
                Keys.onReturnPressed: page.showDetail(index)
                onDoubleClicked: {
                    page.handler.handleItemSelctedAtIndex(index)
                    passwordField.text = ""
                    page.generating = true
                    page.openGenerator()
                }
                ToolButton {
                    objectName: "changeDetailButton" + index
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: "\u203A"
                    onClicked: page.showDetail(index)
                }
            }
            Column {
                anchors.centerIn: parent
                spacing: 8
                visible: list.count === 0
                Image {
                    objectName: "changeEmptyIcon"
                    readonly property string iconName: FontAwesome.glyphs[page.emptyInfo.icon] !== undefined
                                                       ? FontAwesome.glyphs[page.emptyInfo.icon] : ""
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 48
                    height: 48
                    sourceSize: Qt.size(48, 48)
                    source: iconName.length > 0 ? "image://fonticon/" + iconName + ";" + emptyText.color : ""
                }
                Label {
                    id: emptyText
                    objectName: "changeEmpty"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: page.emptyInfo.text
                }
            }
        }
        ColumnLayout {
            visible: page.generating
            Layout.fillWidth: true
            Layout.fillHeight: true
            RowLayout {
                Layout.fillWidth: true
                TextField {
                    id: passwordField
                    objectName: "newPassword"
                    Layout.fillWidth: true
                    placeholderText: qsTr("New password")
                    // Hidden from onlookers unless the user asks to see it.
                    echoMode: revealNewPassword.checked ? TextInput.Normal : TextInput.Password
                }
                ToolButton {
                    id: revealNewPassword
                    objectName: "revealNewPassword"
                    checkable: true
                    text: checked ? qsTr("Hide") : qsTr("Show")
                }
            }
            Button {
                objectName: "generateButton"
                text: qsTr("Generate")
                onClicked: page.openGenerator()
            }
            Item { Layout.fillHeight: true }
            Button {
                objectName: "fillButton"
                Layout.fillWidth: true
                enabled: passwordField.text.length > 0
                text: qsTr("Fill")
                highlighted: true
                onClicked: page.fill()
            }
        }
    }
}
