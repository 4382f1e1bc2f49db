import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3

// A browser the channel does not trust yet asks to connect; its name and path
// are shown as plain text.
Item {
    id: page
    objectName: "authorizePage"
    property var handler: cAuthorizeHelper
    readonly property string shownName: handler.browserName.length > 0 ? handler.browserName : qsTr("Unknown Browser")

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10

        Label {
            text: qsTr("Connection Request")
            font.pixelSize: 18
            font.bold: true
        }
        Label {
            objectName: "browserName"
            text: page.shownName
            textFormat: Text.PlainText
            font.bold: true
        }
        Label {
            objectName: "browserPath"
            Layout.fillWidth: true
            text: page.handler.browserPath
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
        }
        Label {
            objectName: "authorizeText"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            text: page.handler.codeSignatureKnown
                  ? qsTr("\"%1\" is trying to establish connection. Do you allow Kelvra to connect?").arg(page.shownName)
                  : qsTr("\"%1\" is trying to establish connection with its code signature unrecognized by Kelvra. Do you allow Kelvra to connect?").arg(page.shownName)
        }
        Item { Layout.fillHeight: true }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 12
            Button {
                objectName: "rejectButton"
                text: qsTr("Reject")
                onClicked: page.handler.handleAuthResponse(false)
            }
            Button {
                objectName: "allowButton"
                text: qsTr("Allow")
                highlighted: true
                onClicked: page.handler.handleAuthResponse(true)
            }
        }
    }
}
