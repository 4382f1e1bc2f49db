import QtQuick 2.12
import QtQuick.Controls 2.3
import "../../tools/print"

// The print page over the main page stack. Escape leaves like Cancel, and
// first steps back from the master-password page.
Item {
    id: popup
    objectName: "PrintPopup"
    // The main list's selection and items as the pop-up opens.
    readonly property bool hasList: gMainListModel !== null
    property var selectedItems: hasList ? gMainListModel.getSelectedItemMetas() : []
    property var listedItems: hasList ? gMainListModel.getItems() : []

    function close() {
        if (popup.StackView.view && popup.StackView.status === StackView.Active)
            popup.StackView.view.pop()
    }

    focus: true
    Component.onCompleted: forceActiveFocus()
    Keys.onEscapePressed: {
        if (stack.depth > 1)
            stack.pop()
        else
            popup.close()
    }

    MasterPasswordGate { id: gate; stack: stack }

    Rectangle { anchors.fill: parent; color: "#40000000"; MouseArea { anchors.fill: parent } }
    Pane {
        anchors.centerIn: parent
        width: Math.min(parent.width, 460)
        height: Math.min(parent.height, 480)
        padding: 0
        StackView {
            id: stack
            anchors.fill: parent
            // Back from the master-password page, the field that held the keys is gone.
            onCurrentItemChanged: if (depth === 1) popup.forceActiveFocus()
            initialItem: PrintPage {
                selectedItems: popup.selectedItems
                listedItems: popup.listedItems
                authenticate: gate.authenticator()
                onCloseRequested: popup.close()
            }
        }
    }
}
