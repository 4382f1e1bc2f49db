import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3

// The strength estimate's warning and suggestions in a framed box.
Frame {
    id: root

    property int margins: 10
    property string warningDetails: ""
    property color warningColor: "#FF3B2F"
    property string suggestionsTitle: ""
    property string suggestionsDetails: ""

    opacity: 0.8
    padding: margins

    ColumnLayout {
        width: parent.width
        Label {
            objectName: "warningLabel"
            text: root.warningDetails
            color: root.warningColor
            visible: text !== ""
            wrapMode: Label.Wrap
            Layout.fillWidth: true
        }
        Label {
            text: root.suggestionsTitle
            font.bold: true
            visible: root.suggestionsDetails !== ""
        }
        Label {
            objectName: "suggestionsLabel"
            text: root.suggestionsDetails
            visible: text !== ""
            wrapMode: Label.Wrap
            Layout.fillWidth: true
        }
    }
}
