import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import "../../globals/links.js" as Links

// A check box with its text on one line and an optional summary below it.
ColumnLayout {
    id: root

    property int margins: 0
    property alias text: box.text
    property alias summary: summaryLabel.text
    property alias checked: box.checked
    property alias pointSize: boxLabel.font.pointSize
    readonly property alias checkBox: box

    signal clicked()
    signal toggled()

    function toggleByKey() {
        box.toggle()
        root.toggled()
        root.clicked()
    }

    spacing: 0
    Layout.fillWidth: true
    Layout.leftMargin: 10
    Layout.rightMargin: 10
    Layout.bottomMargin: 5

    CheckBox {
        id: box
        leftPadding: 0
        enabled: root.enabled
        Layout.fillWidth: true
        onClicked: root.clicked()
        onToggled: root.toggled()
        // Return and Enter act as Space does.
        Keys.onReturnPressed: root.toggleByKey()
        Keys.onEnterPressed: root.toggleByKey()
        contentItem: Label {
            id: boxLabel
            text: box.text.replace(/\r\n|\n|\r/g, "")
            color: summaryLabel.color
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            wrapMode: Text.WrapAnywhere
            maximumLineCount: 1
            opacity: box.enabled ? 1 : 0.6
            leftPadding: box.indicator.width + box.spacing
        }
    }

    Label {
        id: summaryLabel
        visible: text !== ""
        // Whole words move to the next line; only a word longer than the line is broken.
        wrapMode: Text.Wrap
        textFormat: Text.RichText
        leftPadding: box.indicator.width + box.spacing
        bottomPadding: 5
        Layout.fillWidth: true
        onLinkActivated: Links.openExternal(link)
        PrefsLinkHandler {}
    }
}
