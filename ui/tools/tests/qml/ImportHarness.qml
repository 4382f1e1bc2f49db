import QtQuick 2.12
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3

// The import screens beside the program's item list.
Rectangle {
    width: 1000
    height: 760
    color: "white"

    RowLayout {
        anchors.fill: parent
        spacing: 0
        Loader {
            objectName: "importLoader"
            Layout.fillHeight: true
            Layout.preferredWidth: 640
            source: importPageUrl
        }
        Rectangle {
            Layout.fillHeight: true
            Layout.fillWidth: true
            color: "#f3f3f3"
            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 12
                Label {
                    text: "Items in \"Main\""
                    font.bold: true
                }
                ListView {
                    objectName: "itemList"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    model: gMainListModel.proxyModel
                    delegate: Label {
                        text: model.title
                        padding: 4
                    }
                }
            }
        }
    }
}
