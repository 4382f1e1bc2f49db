import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import KelvraStyle 1.0
import "../../globals"

// The push button of the settings screens and dialogs.
Button {
    id: root

    property int margins: Platform.mac ? 5 : 10
    property bool showFocusBorder: true
    property bool enableTooltip: false
    property string bgColor: ""

    hoverEnabled: true
    opacity: enabled ? 1 : 0.6
    Layout.leftMargin: margins
    Layout.rightMargin: margins

    ToolTip.visible: enableTooltip && hovered
    ToolTip.text: text

    readonly property SystemPalette systemColors: SystemPalette { colorGroup: SystemPalette.Active }

    Rectangle {
        anchors.fill: parent
        visible: !Platform.mac && root.activeFocus && root.showFocusBorder
        color: root.bgColor === "" ? "transparent" : root.bgColor
        border.color: root.systemColors.highlight
        border.width: KelvraStyle.style === "Universal" ? 2 : 1
    }
}
