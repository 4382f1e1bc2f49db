import QtQuick 2.12
import QtQuick.Controls 2.3
import "../../tools/export"

// The export page as a side panel over the main page stack.
Item {
    id: popup
    objectName: "ExportPopUpPage"
    readonly property alias exportPage: stack.initialItem

    function close() {
        if (popup.StackView.view && popup.StackView.status === StackView.Active)
            popup.StackView.view.pop()
    }

    MasterPasswordGate { id: gate; stack: stack }

    Rectangle { anchors.fill: parent; color: "#40000000"; MouseArea { anchors.fill: parent; onClicked: popup.close() } }
    Pane {
        anchors.right: parent.right
        width: Math.min(parent.width, 440)
        height: parent.height
        padding: 0
        StackView {
            id: stack
            anchors.fill: parent
            initialItem: ExportPage {
                authenticate: gate.authenticator()
                onDoneClicked: popup.close()
            }
        }
    }
}
