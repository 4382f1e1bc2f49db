import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import "../../globals"

// The name and icon of a further vault.
SetupPage {
    id: page
    objectName: "VaultNameIconPicker"

    property bool canGoBack: false
    property string iconPath: ""
    property string iconUUID: ""
    property string error: ""
    readonly property alias nameField: nameField

    signal submitted(string name, string iconUUID)

    pageTitle: qsTr("Add")
    showBack: canGoBack || cDeviceInfo.mode === "mobile"

    function pickRandomIcon() {
        const n = Math.floor(Math.random() * (9 - 3 + 1)) + 3
        iconPath = "image://customicon/vault/v%1.png".arg(n)
        iconUUID = "vault/v%1".arg(n)
    }

    // The vault icon chooser of the item screens; tests put a light stand-in here.
    property string iconChooserPage: Qt.resolvedUrl("../../items/IconChooser.qml")

    function chooseIcon() {
        const chooser = pageStack.push(iconChooserPage, { iconType: 1, pageTitle: qsTr("Choose Icon"), canGoBack: true })
        if (!chooser)
            return
        chooser.iconIndexSelected.connect(function (path, name) {
            iconPath = path
            iconUUID = name
            pageStack.pop(page)
        })
        chooser.customIconSelected.connect(function (path, uuid) {
            iconPath = path
            iconUUID = uuid
            pageStack.pop(page)
        })
        chooser.customIconDeleted.connect(function (uuid) {
            if (uuid === iconUUID)
                pickRandomIcon()
        })
        chooser.backPressed.connect(function () { pageStack.pop(page) })
    }

    function submit() {
        if (nameField.text !== "")
            submitted(nameField.text, iconUUID)
    }

    Component.onCompleted: pickRandomIcon()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 12
        Rectangle {
            width: 72
            height: 72
            radius: 12
            clip: true
            color: "transparent"
            Layout.alignment: Qt.AlignHCenter
            Image {
                objectName: "vaultIcon"
                anchors.fill: parent
                source: page.iconPath
            }
            MouseArea {
                objectName: "chooseIconArea"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: page.chooseIcon()
            }
        }
        TextField {
            id: nameField
            objectName: "vaultNameField"
            placeholderText: qsTr("Vault Name")
            maximumLength: 60
            focus: true
            Layout.fillWidth: true
            onTextEdited: {
                const stripped = text.replace(/^\s+/, "")
                if (stripped !== text)
                    text = stripped
                page.error = ""
            }
            Keys.onReturnPressed: page.submit()
            Keys.onEnterPressed: page.submit()
        }
        Button {
            objectName: "continueButton"
            text: qsTr("Continue")
            enabled: nameField.text !== ""
            onClicked: page.submit()
        }
        Label {
            objectName: "nameError"
            text: page.error
            color: Theme.errorColor
            visible: text !== ""
            wrapMode: Label.Wrap
            Layout.fillWidth: true
        }
        Item { Layout.fillHeight: true }
    }
}
