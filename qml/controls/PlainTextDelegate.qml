import QtQuick 2.9
import QtQuick.Controls 2.3

// A list row whose text is shown as typed: item titles, tag and category names
// come from imports and shares, and must never be read as markup.
ItemDelegate {
    id: control

    contentItem: Row {
        spacing: control.icon.source.toString() !== "" ? control.spacing : 0
        Image {
            anchors.verticalCenter: parent.verticalCenter
            source: control.icon.source
            visible: source.toString() !== ""
            width: visible ? control.icon.width : 0
            height: control.icon.height
            sourceSize { width: control.icon.width; height: control.icon.height }
        }
        Label {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - x
            text: control.text
            textFormat: Text.PlainText
            font: control.font
            elide: Text.ElideRight
            color: control.highlighted ? control.palette.highlightedText : control.palette.text
        }
    }
}
