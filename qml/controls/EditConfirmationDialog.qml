import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import "prefs"
import "../globals"

// Asks whether to save changes: save, discard or go back.
PopupDialog {
    id: dialog

    property string titleText: ""
    property string messageText: ""
    property string acceptButtonText: qsTr("OK")
    property string rejectButtonText: qsTr("No")
    property string cancelButtonText: qsTr("Cancel")

    signal accepted()
    signal rejected()
    signal cancelled()

    function reject() {
        rejected()
        dismiss()
    }

    function cancelClicked() {
        cancelled()
        dismiss()
    }

    function accept() {
        accepted()
        dismiss()
    }

    dismissOnEscape: false
    firstResponder: cancelButton
    onCloseRequested: reject()
    Keys.onEscapePressed: cancelClicked()

    Connections {
        target: cMainWindow
        function onHideAllPopupsBeforeClosing() { dialog.cancelClicked() }
    }

    ColumnLayout {
        width: Math.max(300, buttons.implicitWidth)
        spacing: 5

        Label {
            text: dialog.titleText
            visible: text !== ""
            font.bold: true
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }
        Label {
            text: dialog.messageText
            visible: text !== ""
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }
        RowLayout {
            id: buttons
            spacing: 10
            layoutDirection: Platform.mac ? Qt.RightToLeft : Qt.LeftToRight
            Layout.alignment: Platform.mac ? Qt.AlignRight : Qt.AlignLeft

            PrefsButton {
                id: acceptButton
                objectName: "acceptButton"
                text: dialog.acceptButtonText
                visible: text !== ""
                Layout.minimumWidth: 100
                KeyNavigation.tab: Platform.mac ? cancelButton : rejectButton
                KeyNavigation.right: KeyNavigation.tab
                KeyNavigation.left: Platform.mac ? rejectButton : cancelButton
                onClicked: dialog.accept()
                Keys.onReturnPressed: dialog.accept()
                Keys.onEnterPressed: dialog.accept()
            }
            PrefsButton {
                id: rejectButton
                objectName: "rejectButton"
                text: dialog.rejectButtonText
                visible: text !== ""
                Layout.minimumWidth: 100
                KeyNavigation.tab: Platform.mac ? acceptButton : cancelButton
                KeyNavigation.right: KeyNavigation.tab
                KeyNavigation.left: Platform.mac ? cancelButton : acceptButton
                onClicked: dialog.reject()
                Keys.onReturnPressed: dialog.reject()
                Keys.onEnterPressed: dialog.reject()
            }
            PrefsButton {
                id: cancelButton
                objectName: "cancelButton"
                text: dialog.cancelButtonText
                visible: text !== ""
                Layout.minimumWidth: 100
                KeyNavigation.tab: Platform.mac ? rejectButton : acceptButton
                KeyNavigation.right: KeyNavigation.tab
                KeyNavigation.left: Platform.mac ? acceptButton : rejectButton
                onClicked: dialog.cancelClicked()
                Keys.onReturnPressed: dialog.cancelClicked()
                Keys.onEnterPressed: dialog.cancelClicked()
            }
        }
    }
}
