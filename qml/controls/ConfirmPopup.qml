import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import "prefs"
import "../globals"
import "../globals/fontawesome.js" as FontAwesome

// A modal confirmation with a close button and an optional check box.
Popup {
    id: root

    property string titleText: ""
    property string messageText: ""
    property string checkboxText: ""
    property string progressText: qsTr("Please wait…")
    property string acceptButtonText: qsTr("OK")
    property string rejectButtonText: qsTr("Cancel")
    property bool showProgress: false

    signal accepted(var checked)
    signal rejected()

    modal: true
    dim: true
    padding: 10
    closePolicy: Popup.NoAutoClose
    // The keys go to the popup while it is open: Return and Enter answer with its
    // focused button, Escape as its reject button.
    focus: true

    function doReject() {
        rejected()
        close()
    }

    function doAccept() {
        if (checkbox.visible) {
            accepted(checkbox.checked)
        } else {
            accepted(false)
            close()
        }
    }

    onOpened: {
        gUIState.activePopup = root
        acceptButton.forceActiveFocus()
    }
    onClosed: {
        if (gUIState.activePopup === root)
            gUIState.activePopup = null
    }

    contentItem: ColumnLayout {
        spacing: 10
        Keys.onEscapePressed: {
            if (!root.showProgress)
                root.doReject()
        }
        RowLayout {
            Label {
                text: root.titleText
                font.pointSize: BaseLabel.font.pointSize + 1
                font.weight: Font.Medium
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            FontButton {
                objectName: "closeButton"
                iconText: FontAwesome.tool.close
                enabled: !root.showProgress
                opacity: root.showProgress ? 0.6 : 1
                onClicked: root.doReject()
            }
        }
        Label {
            objectName: "popupMessage"
            // Messages carry item, tag and template names: never read them as markup.
            text: root.messageText
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }
        PrefsCheckbox {
            id: checkbox
            objectName: "confirmCheckbox"
            text: root.checkboxText
            visible: root.checkboxText !== ""
            enabled: !root.showProgress
            Keys.onReturnPressed: checked = !checked
            Keys.onEnterPressed: checked = !checked
        }
        RowLayout {
            spacing: 0
            PrefsButton {
                id: rejectButton
                objectName: "rejectButton"
                text: root.rejectButtonText
                enabled: !root.showProgress
                Layout.preferredWidth: root.width / 2 - 2 * root.padding
                margins: 0
                onClicked: root.doReject()
                Keys.onReturnPressed: root.doReject()
                Keys.onEnterPressed: root.doReject()
            }
            PrefsButton {
                id: acceptButton
                objectName: "acceptButton"
                text: root.acceptButtonText
                enabled: !root.showProgress
                Layout.preferredWidth: root.width / 2 - 2 * root.padding
                margins: 0
                onClicked: root.doAccept()
                Keys.onReturnPressed: root.doAccept()
                Keys.onEnterPressed: root.doAccept()
            }
        }
        RowLayout {
            visible: root.showProgress
            Label { text: root.progressText }
            PrefsBusyIndicator { size: 30 }
        }
    }
}
