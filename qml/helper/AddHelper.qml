import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3

// A login captured in the browser, offered as a new item.
Item {
    id: page
    objectName: "addPage"

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 6
        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: qsTr("Add Item")
                font.bold: true
            }
            SaveMenuButton {}
        }
        SaveFieldsView {
            objectName: "addFields"
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
    }
}
