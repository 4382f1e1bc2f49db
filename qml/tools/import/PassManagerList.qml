import QtQuick 2.12
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import "ImportSources.js" as ImportSources

// Where the data comes from.
Page {
    id: list
    objectName: "PassManagerList"
    title: qsTr("Import")

    signal sourceChosen(var source)
    signal closeRequested()

    readonly property string productName: cBranding.appName

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: list.title
                font.pixelSize: 20
                font.bold: true
            }
            Button {
                objectName: "closeImportButton"
                text: qsTr("Close")
                onClicked: list.closeRequested()
            }
        }
        Label {
            text: qsTr("Select from where you want to import your data into Kelvra.")
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }
        ListView {
            id: sources
            objectName: "sourceList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: ImportSources.sources(list.productName)
            delegate: ItemDelegate {
                objectName: "source_" + modelData.name
                width: sources.width
                text: modelData.name
                onClicked: list.sourceChosen(modelData)
            }
        }
    }
}
