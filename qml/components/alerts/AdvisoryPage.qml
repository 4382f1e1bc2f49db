import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import "../../globals/links.js" as Links

// One advisory: its title, brief and description. The description comes from
// the alert service, so it is shown in the restricted markup and only its
// secure web links open.
Page {
    id: page
    objectName: "advisoryPage"

    property string pageTitle: ""
    property string brief: ""
    property string description: ""
    property string tag: ""
    signal backPressed()

    function done() {
        gAlertsManager.handleAdvisorySeenByUser(tag)
        backPressed()
    }

    Keys.onEscapePressed: page.backPressed()

    header: RowLayout {
        ToolButton {
            objectName: "advisoryClose"
            text: "\u2715"
            onClicked: page.backPressed()
        }
        Label {
            objectName: "advisoryTitle"
            Layout.fillWidth: true
            text: page.pageTitle
            textFormat: Text.PlainText
            font.bold: true
            elide: Text.ElideRight
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 10

        Label {
            objectName: "advisoryBrief"
            text: page.brief
            textFormat: Text.PlainText
            opacity: 0.7
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }
        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: descriptionLabel.implicitHeight
            clip: true
            Label {
                id: descriptionLabel
                objectName: "advisoryDescription"
                width: parent.width
                text: page.description
                textFormat: Text.StyledText
                wrapMode: Text.WordWrap
                onLinkActivated: Links.openExternal(link)
            }
        }
        Button {
            objectName: "advisoryDoneButton"
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Done")
            highlighted: true
            onClicked: page.done()
        }
    }
}
