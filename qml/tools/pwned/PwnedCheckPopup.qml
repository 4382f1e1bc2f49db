import QtQuick 2.12
import QtQuick.Controls 2.3

// The breach check of one field, with the check of the whole vault a page further.
Item {
    id: popup
    objectName: "PwnedCheckPopup"
    focus: true
    property string itemUUID: ""
    property string vaultUUID: "primary"
    property string fieldUID: ""
    property var checkAllPage: null
    readonly property bool busy: !!checkAllPage && checkAllPage.handler.running

    function close() {
        if (busy)
            return
        if (popup.StackView.view && popup.StackView.status === StackView.Active)
            popup.StackView.view.pop()
    }
    Keys.onEscapePressed: close()

    Rectangle { anchors.fill: parent; color: "#40000000"; MouseArea { anchors.fill: parent; onClicked: popup.close() } }
    Pane {
        anchors.right: parent.right
        width: Math.min(parent.width, 440)
        height: parent.height
        padding: 0
        StackView {
            id: stack
            anchors.fill: parent
            initialItem: PwnedSinglePage {
                itemUUID: popup.itemUUID
                vaultUUID: popup.vaultUUID
                fieldUID: popup.fieldUID
                onDone: popup.close()
                onCheckAllRequested: popup.checkAllPage = stack.push(checkAllComponent)
            }
        }
    }
    Component {
        id: checkAllComponent
        PwnedCheckAllPage { vaultUUID: popup.vaultUUID; onDone: popup.close() }
    }
}
