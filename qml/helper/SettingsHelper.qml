import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3

// The assistant's own settings; the browser settings go on the same page stack.
Page {
    id: page
    objectName: "settingsHelperPage"
    signal back()
    Keys.onEscapePressed: page.back()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 4
        RowLayout {
            Layout.fillWidth: true
            ToolButton {
                objectName: "settingsBack"
                text: "\u2190"
                onClicked: page.back()
            }
            Label { Layout.fillWidth: true; text: qsTr("Settings"); font.bold: true }
            CloseTool { onClicked: cHelperWindow.hide() }
        }
        Label { text: qsTr("Behaviour"); font.bold: true; Layout.topMargin: 8 }
        CheckBox {
            objectName: "pinDetailPage"
            text: qsTr("Pin Detail Page")
            checked: cPreferences.isDetailHelperSticky
            onToggled: cPreferences.isDetailHelperSticky = checked
        }
        CheckBox {
            objectName: "alwaysDocked"
            text: qsTr("Always run Assistant in docked mode")
            checked: cPreferences.isHelperSticky
            onToggled: cPreferences.isHelperSticky = checked
        }
        Label {
            Layout.fillWidth: true
            Layout.leftMargin: 32
            wrapMode: Text.WordWrap
            font.pixelSize: 11
            text: qsTr("Kelvra Assistant will stay sticky on the screen and won't disappear when you click outside it.")
        }
        ItemDelegate {
            objectName: "browserSettingsEntry"
            Layout.fillWidth: true
            text: qsTr("Browser Settings")
            onClicked: if (page.StackView.view) page.StackView.view.push("qrc:/qml/components/browser/BrowserSettings.qml")
        }
        Item { Layout.fillHeight: true }
    }
}
