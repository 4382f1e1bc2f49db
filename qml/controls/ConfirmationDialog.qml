import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import "prefs"
import "../globals"
import "../globals/links.js" as Links

// A confirmation with a title, a message, an optional check box and two
// buttons.
PopupDialog {
    id: dialog

    property string titleText: ""
    property string messageText: ""
    property int maxlinecount: 400
    property bool donotShowMessageCheckbox: false
    readonly property bool checked: donotShowMessageCheckbox && checkbox.checked
    property bool focusOnPositive: true
    property bool dismissOnAction: true
    property bool showProgress: false
    property string acceptButtonText: qsTr("OK")
    property string rejectButtonText: qsTr("Cancel")
    property string checkboxText: qsTr("Do not show again ")
    property string progressText: qsTr("Please wait...")

    signal accepted()
    signal rejected()

    function reject() {
        rejected()
        if (dismissOnAction)
            dismiss()
    }

    function accept() {
        accepted()
        if (dismissOnAction)
            dismiss()
    }

    firstResponder: acceptButtonText !== "" && focusOnPositive ? acceptButton : rejectButton

    // Only Escape asks to close, and on macOS a click outside the dialog.
    dismissOutsideClick: Platform.mac
    onCloseRequested: reject()

    Connections {
        target: cMainWindow
        function onHideAllPopupsBeforeClosing() { dialog.dismiss() }
    }

    ColumnLayout {
        width: 300
        spacing: 5

        Label {
            objectName: "dialogTitle"
            text: dialog.titleText
            visible: text !== ""
            font.bold: true
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }
        Label {
            objectName: "dialogMessage"
            text: dialog.messageText
            visible: text !== ""
            wrapMode: Text.WordWrap
            maximumLineCount: dialog.maxlinecount
            elide: Text.ElideRight
            Layout.fillWidth: true
            onLinkActivated: Links.openExternal(link)
            PrefsLinkHandler {}
        }
        PrefsCheckbox {
            id: checkbox
            visible: dialog.donotShowMessageCheckbox
            text: dialog.checkboxText
            pointSize: BaseLabel.font.pointSize - 1
            Layout.leftMargin: 0
            Layout.rightMargin: 0
            Layout.bottomMargin: 0
        }
        RowLayout {
            visible: !dialog.showProgress
            spacing: 10
            Layout.alignment: Qt.AlignRight
            layoutDirection: Platform.mac ? Qt.RightToLeft : Qt.LeftToRight

            PrefsButton {
                id: acceptButton
                objectName: "acceptButton"
                text: dialog.acceptButtonText
                visible: text !== ""
                enabled: !dialog.showProgress
                Layout.minimumWidth: 100
                KeyNavigation.tab: dialog.rejectButtonText !== "" ? rejectButton : acceptButton
                KeyNavigation.right: dialog.rejectButtonText !== "" ? rejectButton : acceptButton
                onClicked: dialog.accept()
                Keys.onReturnPressed: dialog.accept()
                Keys.onEnterPressed: dialog.accept()
            }
            PrefsButton {
                id: rejectButton
                objectName: "rejectButton"
                text: dialog.rejectButtonText
                visible: text !== ""
                enabled: !dialog.showProgress
                Layout.minimumWidth: 100
                KeyNavigation.tab: dialog.acceptButtonText !== "" ? acceptButton : rejectButton
                KeyNavigation.right: dialog.acceptButtonText !== "" ? acceptButton : rejectButton
                onClicked: dialog.reject()
                Keys.onReturnPressed: dialog.reject()
                Keys.onEnterPressed: dialog.reject()
            }
        }
        RowLayout {
            visible: dialog.showProgress
            Label { text: dialog.progressText }
            PrefsBusyIndicator { size: 30 }
        }
    }
}
