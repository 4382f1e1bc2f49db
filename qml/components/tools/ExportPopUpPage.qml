import QtQuick 2.12
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import "../../tools/export"

// The export page as a side panel over the main page stack. Close and Escape
// leave it, except while an export is being written; Escape first steps back
// from the master-password page.
Item {
    id: popup
    objectName: "ExportPopUpPage"
    readonly property alias exportPage: stack.initialItem
    readonly property bool busy: exportPage && exportPage.controller.running

    function close() {
        if (busy)
            return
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

    Rectangle { anchors.fill: parent; color: "#40000000"; MouseArea { anchors.fill: parent; onClicked: popup.close() } }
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
                Label {
                    objectName: "exportTitle"
                    Layout.fillWidth: true
                    text: popup.exportPage ? popup.exportPage.title : ""
                    elide: Text.ElideRight
                    font.bold: true
                    font.pixelSize: 18
                }
                Button {
                    objectName: "closeExportButton"
                    text: qsTr("Close")
                    enabled: !popup.busy
                    onClicked: popup.close()
                }
            }
            StackView {
                id: stack
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                // Back from the master-password page, the field that held the keys is gone.
                onCurrentItemChanged: if (currentItem === popup.exportPage) popup.forceActiveFocus()
                initialItem: ExportPage {
                    authenticate: gate.authenticator()
                    onDoneClicked: popup.close()
                }
            }
        }
    }
}
