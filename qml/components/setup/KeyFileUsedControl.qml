import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3

// The note that a key file is part of the new vault's credentials.
ColumnLayout {
    id: root

    property string title: ""
    property string description: ""
    property string filePath: ""
    property bool showFilePath: false

    signal removeFileClicked()

    Label { text: root.title; font.bold: true }
    Label { text: qsTr("Keyfile Added"); font.weight: Font.Medium }
    Label {
        text: root.filePath
        visible: root.showFilePath
        elide: Label.ElideMiddle
        Layout.fillWidth: true
    }
    Label {
        text: root.description
        wrapMode: Label.Wrap
        Layout.fillWidth: true
    }
}
