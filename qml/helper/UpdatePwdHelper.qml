import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3

// A password change seen in the browser: which stored login gets the new password.
Item {
    id: page
    objectName: "updatePwdPage"
    property var handler: cUpdatePasswordHelper

    // The page takes the keyboard when it is shown, so that Enter confirms at once;
    // the keys of its controls that they leave unused reach it as well.
    focus: true
    Component.onCompleted: forceActiveFocus()
    onVisibleChanged: if (visible) forceActiveFocus()
    Keys.onReturnPressed: handler.handleUpdatePasswordAction()
    Keys.onEnterPressed: handler.handleUpdatePasswordAction()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10
        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: qsTr("Confirm Password Change")
                font.bold: true
            }
            CloseTool { onClicked: page.handler.handleUpdateCancelled() }
        }
        Label {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: qsTr("Update item with the new password in Kelvra?")
        }
        ComboBox {
            objectName: "matchingItems"
            Layout.fillWidth: true
            model: page.handler.matchingItems
            textRole: "updatedTitle"
            currentIndex: page.handler.defaultSelectedIndex
            onActivated: page.handler.handleMatchedItemSelected(index)
        }
        Label {
            objectName: "updateError"
            visible: page.handler.errorText.length > 0
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            color: "#b00020"
            text: page.handler.errorText
        }
        Item { Layout.fillHeight: true }
        Button {
            objectName: "updateButton"
            Layout.fillWidth: true
            text: qsTr("Update")
            highlighted: true
            onClicked: page.handler.handleUpdatePasswordAction()
        }
    }
}
