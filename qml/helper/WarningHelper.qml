import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import "../globals/links.js" as LinkText

// The browser extension is too old for this program.
Item {
    objectName: "warningPage"
    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10
        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: qsTr("Update Required")
                font.bold: true
            }
            CloseTool { onClicked: cHelperWindow.hide() }
        }
        Label {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: qsTr("Your Browser Extension seems too old to shake hands with Kelvra app. Please update your browser extension to latest version.")
        }
        Item { Layout.fillHeight: true }
        Button {
            objectName: "getItButton"
            Layout.fillWidth: true
            text: qsTr("Get it Now")
            highlighted: true
            onClicked: {
                if (!cPreferences.openInstallBrowserExtensionUrl())
                    LinkText.tellUnopened()
            }
        }
    }
}
