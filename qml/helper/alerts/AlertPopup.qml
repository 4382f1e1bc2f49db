import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3

// The alert at the head of the queue; closing it takes it off the queue.
Popup {
    id: popup
    objectName: "alertPopup"
    property var alerts: gAlertsManager
    property string title: alerts.title
    property string subtitle: alerts.brief
    property string image: ""
    property string leftButtonText: alerts.leftButtonText
    property string rightButtonText: alerts.rightButtonText
    property string size: alerts.size.length > 0 ? alerts.size : "small"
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

    Connections {
        target: popup.alerts
        function onNewNotification() {
            if (!popup.visible && popup.alerts.hasAlert) {
                popup.alerts.showCurrentAlert()
                popup.open()
            }
        }
        function onHideNotification() { popup.close() }
    }

    contentItem: ColumnLayout {
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            Image {
                visible: popup.image.length > 0
                source: popup.image
            }
            Label {
                objectName: "alertTitle"
                Layout.fillWidth: true
                text: popup.title
                textFormat: Text.PlainText
                font.bold: true
                wrapMode: Text.WordWrap
            }
            ToolButton {
                objectName: "alertClose"
                text: "\u2715"
                onClicked: popup.dismiss()
            }
        }
        Label {
            objectName: "alertBrief"
            Layout.fillWidth: true
            text: popup.subtitle
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            MouseArea { anchors.fill: parent; onClicked: popup.clicked() }
        }
        RowLayout {
            visible: popup.size === "large"
            Layout.fillWidth: true
            Button {
                visible: popup.leftButtonText.length > 0
                text: popup.leftButtonText
                onClicked: popup.leftButtonClicked()
            }
            Item { Layout.fillWidth: true }
            Button {
                visible: popup.rightButtonText.length > 0
                text: popup.rightButtonText
                highlighted: true
                onClicked: popup.rightButtonClicked()
            }
        }
    }
}
