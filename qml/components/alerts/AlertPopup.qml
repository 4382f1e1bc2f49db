import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3

// The alert at the head of the queue. The main page stack opens it and binds
// its texts; closing it takes the alert off the queue and shows the next one.
Popup {
    id: popup
    objectName: "alertPopup"
    property var alerts: gAlertsManager
    property string title: ""
    property string subtitle: ""
    property string imageSource: ""
    property string leftButtonText: ""
    property string rightButtonText: ""
    property string size: "small"
    signal clicked()
    signal leftButtonClicked()
    signal rightButtonClicked()

    width: size === "large" ? 420 : 320
    padding: 12
    closePolicy: Popup.NoAutoClose

    function dismiss() {
        popup.close()
        popup.alerts.removeCurrentAlert()
        if (popup.alerts.hasAlert) {
            popup.alerts.showCurrentAlert()
            popup.open()
        }
    }

    // A click on the alert's texts is its action; the host closes it.
    function activate() {
        popup.close()
        popup.clicked()
    }

    contentItem: ColumnLayout {
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            Image {
                visible: popup.imageSource.length > 0
                source: popup.imageSource
                sourceSize.width: 32
                sourceSize.height: 32
            }
            Label {
                objectName: "alertTitle"
                Layout.fillWidth: true
                text: popup.title
                textFormat: Text.PlainText
                font.bold: true
                wrapMode: Text.WordWrap
                MouseArea { anchors.fill: parent; onClicked: popup.activate() }
            }
            ToolButton {
                objectName: "alertClose"
                text: "\u2715"
                ToolTip.visible: hovered
                ToolTip.text: qsTr("Close")
                onClicked: popup.dismiss()
            }
        }
        Label {
            objectName: "alertBrief"
            Layout.fillWidth: true
            text: popup.subtitle
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            MouseArea { objectName: "alertBriefArea"; anchors.fill: parent; onClicked: popup.activate() }
        }
        RowLayout {
            visible: popup.size === "large"
            Layout.fillWidth: true
            Button {
                objectName: "alertLeftButton"
                visible: popup.leftButtonText.length > 0
                text: popup.leftButtonText
                onClicked: popup.leftButtonClicked()
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "alertRightButton"
                visible: popup.rightButtonText.length > 0
                text: popup.rightButtonText
                highlighted: true
                onClicked: popup.rightButtonClicked()
            }
        }
    }
}
