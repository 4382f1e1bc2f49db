import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3

// Confirms that a stored item is to be updated.
Item {
    id: page
    objectName: "confirmUpdatePage"

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10
        RowLayout {
            Layout.fillWidth: true
            Image {
                objectName: "confirmUpdateImage"
                source: "qrc:/images/assistant/exclamation.png"
                sourceSize: Qt.size(32, 32)
            }
            Item { Layout.fillWidth: true }
            CloseTool { onClicked: cConfirmUpdateHelper.handleCancel() }
        }
        Label {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: qsTr("Do you want to update the item?")
        }
        Item { Layout.fillHeight: true }
        Button {
            objectName: "yesButton"
            Layout.fillWidth: true
            text: qsTr("Yes")
            highlighted: true
            onClicked: cConfirmUpdateHelper.handleUpdate()
        }
    }
}
