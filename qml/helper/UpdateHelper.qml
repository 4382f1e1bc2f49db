import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3

// A captured login that matches stored items: update one of them or save it as new.
Item {
    id: page
    objectName: "updatePage"
    property var handler: cSaveUpdateHandler
    property bool saveAsNew: false

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 6
        RowLayout {
            Layout.fillWidth: true
            Label {
                objectName: "updateHeader"
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: page.handler.matchingItems.length === 1
                      ? qsTr("We have found an existing item with matching credentials. Do you wish to update it?")
                      : qsTr("We have found %1 existing items with matching credentials. Do you wish to update any?")
                        .arg(page.handler.matchingItems.length)
            }
            SaveMenuButton {}
        }
        RowLayout {
            RadioButton {
                objectName: "updateChoice"
                text: qsTr("Update Existing Item")
                checked: !page.saveAsNew
                onClicked: page.saveAsNew = false
            }
            RadioButton {
                objectName: "saveNewChoice"
                text: qsTr("Save as New Item")
                checked: page.saveAsNew
                onClicked: page.saveAsNew = true
            }
        }
        ComboBox {
            id: matches
            objectName: "matchingItems"
            visible: !page.saveAsNew
            Layout.fillWidth: true
            model: page.handler.matchingItems
            textRole: "updatedTitle"
            currentIndex: page.handler.defaultSelectedIndex
            onActivated: page.handler.handleMatchedItemSelected(index)
        }
        Label {
            objectName: "updateError"
            visible: !page.saveAsNew && page.handler.errorText.length > 0
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            color: "#b00020"
            text: page.handler.errorText
        }
        Item { visible: !page.saveAsNew; Layout.fillHeight: true }
        Button {
            objectName: "updateButton"
            visible: !page.saveAsNew
            Layout.fillWidth: true
            text: qsTr("Update")
            highlighted: true
            onClicked: page.handler.handleUpdate()
        }
        SaveFieldsView {
            visible: page.saveAsNew
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
    }
}
