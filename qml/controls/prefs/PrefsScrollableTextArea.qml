import QtQuick 2.9
import QtQuick.Controls 2.3
import KelvraStyle 1.0
import "../../globals/links.js" as Links

// A scrolling text area, used for release notes and long texts.
ScrollView {
    id: root

    property string text: ""
    property string placeholder: ""
    property int textFormat: TextEdit.PlainText
    property bool readOnly: false
    readonly property alias textArea: area
    readonly property SystemPalette systemColors: SystemPalette { colorGroup: SystemPalette.Active }

    clip: true

    TextArea {
        id: area
        padding: 10
        wrapMode: TextEdit.WrapAnywhere
        text: root.text
        placeholderText: root.placeholder
        textFormat: root.textFormat
        readOnly: root.readOnly
        onLinkActivated: Links.openExternal(link)
        Component.onCompleted: {
            if (KelvraStyle.style === "Fusion")
                background = fusionBackground.createObject(area)
        }
        PrefsLinkHandler {}
    }

    Component {
        id: fusionBackground
        Rectangle {
            color: root.systemColors.base
            radius: 2
            border.color: area.activeFocus ? root.systemColors.highlight : root.systemColors.mid
        }
    }
}
