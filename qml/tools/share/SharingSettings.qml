import QtQuick 2.12
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0

// The saved pre-shared keys: listed masked, copied, deleted and added.
Page {
    id: page
    objectName: "SharingSettings"
    title: qsTr("Pre-Shared Keys")
    property var pageStack: null

    function reload() { gSharePassphraseModel.retrievePreviousPasswords() }
    Component.onCompleted: reload()


    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10
        RowLayout {
            Label { text: page.title; font.bold: true; font.pixelSize: 18; Layout.fillWidth: true }
            Button {
                objectName: "addButton"
                text: "+"
                onClicked: if (page.pageStack) page.pageStack.push(addPage)
            }
        }
        Label {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: qsTr("Once a PSK is added, an additional option to share encrypted item will appear while sharing. You also need to share the PSK to the intended recipient to allow access.")
        }
        Label { text: qsTr("Existing PSK"); font.bold: true }
        ListView {
            id: list
            objectName: "pskList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: gSharePassphraseModel
            delegate: ItemDelegate {
                width: list.width
                contentItem: RowLayout {
                    ColumnLayout {
                        Layout.fillWidth: true
                        Label { textFormat: Text.PlainText; text: model.title }
                        Label { text: "••••••••" }
                    }
                    Button {
                        text: qsTr("Copy")
                        onClicked: {
                            const secret = Qt.createQmlObject("import Kelvra 1.0; SecureText {}", page)
                            secret.data = model.password
                            gClipboardManager.copyTextToClipboard(secret.text, false)
                            secret.destroy()
                            toast.text = qsTr("Copied to Clipboard")
                            toast.open()
                        }
                    }
                    Button {
                        text: qsTr("Delete")
                        onClicked: { gSharePassphraseModel.removePassphrase(model.uuid); page.reload() }
                    }
                }
            }
            Label {
                anchors.centerIn: parent
                visible: list.count === 0
                text: qsTr("No PSK Found")
            }
        }
    }
    Component {
        id: addPage
        AddPassphrase {
            onSaved: {
                if (!success)
                    return
                page.reload()
                page.pageStack.pop()
            }
        }
    }
    ToolTip { id: toast; timeout: 1500 }
}
