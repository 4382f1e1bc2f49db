import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import "../../globals"
import "../../globals/links.js" as Links

// A small explanatory text of a settings screen.
Label {
    id: root
    property int margins: 10
    Layout.fillWidth: true
    Layout.leftMargin: 10
    Layout.rightMargin: 10
    font.pointSize: BaseLabel.font.pointSize - 1
    wrapMode: Text.WrapAnywhere
    topPadding: margins / 2
    bottomPadding: margins
    onLinkActivated: Links.openExternal(link)
    PrefsLinkHandler {}
}
