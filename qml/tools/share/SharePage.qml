import QtQuick 2.12
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3

// Shares the shown item: the risk notice (until it is accepted for good),
// the choice of fields, note, attachments and key, then mail or clipboard.
Item {
    id: share
    objectName: "SharePage"

    property string itemUUID: ""
    property string vaultUUID: "primary"
    // The item's fields ({uid, label}) and attachments ({uuid, name}).
    property var fields: []
    property var attachments: []
    readonly property bool riskAccepted: typeof cPreferences !== "undefined" && !!cPreferences.shareRiskAccepted

    function close() {
        if (share.StackView.view && share.StackView.status === StackView.Active)
            share.StackView.view.pop()
    }

    Component.onCompleted: {
        gSharePassphraseModel.retrievePreviousPasswords()
        stack.push(riskAccepted ? chooserPage : riskPage)
    }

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
        StackView { id: stack; objectName: "sharePages"; anchors.fill: parent }
    }
}
