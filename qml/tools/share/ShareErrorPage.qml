import QtQuick 2.12
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3

// A share that cannot be read: a broken link or a broken card file.
Page {
    id: page
    objectName: "ShareErrorPage"
    title: qsTr("Shared Item")
    property bool fileInvalid: false

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10
        Label { text: page.title; font.bold: true; font.pixelSize: 18 }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "⚠"
            font.pixelSize: 48
            color: "#E30601"
        }
        Label {
            objectName: "errorText"
            Layout.alignment: Qt.AlignHCenter
            text: page.fileInvalid ? qsTr("Invalid File.") : qsTr("Invalid Link.")
        }
        Item { Layout.fillHeight: true }
    }
}
