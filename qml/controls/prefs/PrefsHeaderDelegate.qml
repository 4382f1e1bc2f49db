import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import "../../globals"

// A bold section header of a settings screen.
Item {
    id: root

    property int margins: 10
    property alias text: label.text

    function getColor() { return label.color }

    Layout.fillWidth: true
    implicitHeight: label.implicitHeight
    height: label.height

    Label {
        id: label
        width: parent.width
        font.bold: true
        wrapMode: Text.WrapAnywhere
        padding: root.margins
        bottomPadding: root.margins / 2
    }
}
