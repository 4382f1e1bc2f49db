import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3

// One slide of the welcome show.
Item {
    id: root

    property string title: ""
    property string text: ""
    property string image: ""

    ColumnLayout {
        anchors.centerIn: parent
        width: parent.width - 40
        spacing: 12
        Image {
            source: root.image
            visible: root.image !== ""
            fillMode: Image.PreserveAspectFit
            sourceSize: Qt.size(160, 160)
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 160
            Layout.preferredHeight: 160
        }
        Label {
            text: root.title
            font.bold: true
            font.pixelSize: 22
            horizontalAlignment: Text.AlignHCenter
            // A fixed width: a wrapped text's height follows its width, and a width taken
            // from the layout would set the layout rearranging itself.
            Layout.preferredWidth: root.width - 40
        }
        Label {
            text: root.text
            wrapMode: Label.Wrap
            horizontalAlignment: Text.AlignHCenter
            Layout.preferredWidth: root.width - 40
        }
    }
}
