import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import "../../controls"
import "../../globals/fontawesome.js" as FontAwesome

// The button that leads on to a screen's advanced options.
Button {
    id: root
    objectName: "advancedOptionsButton"
    text: qsTr("Advanced")

    contentItem: RowLayout {
        spacing: 6
        Label { text: root.text; Layout.fillWidth: true }
        FontImage { objectName: "forwardIcon"; iconText: FontAwesome.tool.next }
    }
}
