import QtQuick 2.12
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3

// Shares the shown item: the risk notice (until it is accepted for good),
// the choice of fields, note, attachments and key, then mail or clipboard.
// Back and Escape step back to the choice; Close, and Escape on the first
// step, leave.
Item {
    id: share
    objectName: "SharePage"

    property string itemUUID: ""
    property string vaultUUID: "primary"
    // The item's fields ({uid, label}) and attachments ({uuid, name}).
    property var fields: []
    property var attachments: []
    readonly property bool riskAccepted: cPreferences.shareRiskAccepted

    function close() {
        if (share.StackView.view && share.StackView.status === StackView.Active)
            share.StackView.view.pop()
    }
    function back() {
        if (stack.depth > 1)
            stack.pop()
        else
            close()
    }

    focus: true
    Component.onCompleted: {
        gSharePassphraseModel.retrievePreviousPasswords()
        stack.push(riskAccepted ? chooserPage : riskPage)
        forceActiveFocus()
    }
    Keys.onEscapePressed: back()

    Component {
        id: riskPage
        RiskWhileSharing { onAccepted: stack.replace(chooserPage) }
    }
    Component {
        id: chooserPage
        FieldChooserPage {
            id: chooser
            fields: share.fields
            attachments: share.attachments
            onShareClicked: stack.push(finalPage, { chooser: chooser })
        }
    }
    Component {
        id: finalPage
        FinalSharePage {
            itemUUID: share.itemUUID
            vaultUUID: share.vaultUUID
            onDone: share.close()
        }
    }

    Rectangle { anchors.fill: parent; color: "#40000000"; MouseArea { anchors.fill: parent; onClicked: share.close() } }
    Pane {
        anchors.right: parent.right
        width: Math.min(parent.width, 440)
        height: parent.height
        padding: 0
        ColumnLayout {
            anchors.fill: parent
            spacing: 0
            RowLayout {
                Layout.fillWidth: true
                Layout.margins: 16
                Layout.bottomMargin: 0
                Button {
                    objectName: "shareBackButton"
                    visible: stack.depth > 1
                    text: qsTr("Back")
                    onClicked: share.back()
                }
                Label {
                    objectName: "shareTitle"
                    Layout.fillWidth: true
                    text: stack.currentItem ? stack.currentItem.title : ""
                    elide: Text.ElideRight
                    font.bold: true
                    font.pixelSize: 18
                }
                Button {
                    objectName: "closeShareButton"
                    text: qsTr("Close")
                    onClicked: share.close()
                }
            }
            StackView {
                id: stack
                objectName: "sharePages"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                // The control that held the keys may leave with its step: the panel takes them back for Escape.
                onCurrentItemChanged: share.forceActiveFocus()
            }
        }
    }
}
