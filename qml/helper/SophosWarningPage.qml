import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import "../globals/links.js" as LinkText

// A security product blocks the extension's connection.
Item {
    id: page
    objectName: "blockerPage"
    property var handler: cAntivirusHelper

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10

        Label {
            text: qsTr("Connection Error!")
            font.pixelSize: 18
            font.bold: true
        }
        Label {
            objectName: "blockerText"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            text: qsTr("%1 is preventing Kelvra Extension to connect with Kelvra app.").arg(page.handler.antivirusExecName)
        }
        Item { Layout.fillHeight: true }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 12
            Button {
                objectName: "helpButton"
                text: qsTr("Help")
                onClicked: {
                    if (!gUtilityWorker.openUrl(page.handler.helpUrl))
                        LinkText.tellUnopened(page.handler.helpUrl)
                }
            }
            Button {
                objectName: "closeWarning"
                text: qsTr("Close")
                onClicked: page.handler.authorize(false)
            }
        }
    }
}
