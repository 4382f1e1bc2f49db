import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0
import "../../controls"
import "../../globals"

// The shared layout of the password prompts: description, password, key
// file, error, the continue and second buttons, and the busy state.
Item {
    id: root

    property var fileNameFilters: [qsTr("Kelvra Keyfile (*.kelvrakey)")]
    property string description: ""
    property bool keyfileVisible: false
    property string keyfilePath: ""
    property string error: ""
    property bool continueEnabled: false
    property string forgotButtonText: ""
    property bool forgotVisible: false
    property bool progressing: false
    property string progressLabelText: qsTr("Please wait…")
    readonly property var password: field.pwdValidator.secureInput
    readonly property alias secureField: field
    property string buttonLabelText: qsTr("Continue")
    property string summaryText: ""
    property string bioAuthRequiredText: ""
    property bool showSaveBox: false
    property bool saveBoxChecked: false
    property string saveBoxText: ""
    readonly property alias continueButton: continueButton
    readonly property alias forgotButton: forgotButton

    signal continueClicked()
    signal forgotButtonClicked()
    signal keyfilePicked(string path)

    // Set, not bound: the columns' heights follow the width the page gives this item.
    function updateHeight() { implicitHeight = inputColumn.visible ? inputColumn.implicitHeight : busyColumn.implicitHeight }
    Component.onCompleted: updateHeight()

    function proceed() {
        if (continueEnabled)
            continueClicked()
    }

    function pickKeyfile() {
        picker.setFilters(fileNameFilters)
        const path = picker.selectFile(false)
        // Handed on as picked: the prompt's back end turns a file URL into a
        // local path, so escapes such as "%20" and "%23" are decoded once.
        if (path !== "")
            keyfilePicked(path)
    }

    FilePickerDialog { id: picker }

    ColumnLayout {
        id: inputColumn
        objectName: "inputColumn"
        anchors.left: parent.left
        anchors.right: parent.right
        visible: !root.progressing
        onVisibleChanged: {
            root.updateHeight()
            if (visible)
                field.forceActiveFocus()
        }
        onImplicitHeightChanged: root.updateHeight()
        Label { objectName: "description"; text: root.description; wrapMode: Text.WordWrap; Layout.fillWidth: true }
        SecureField {
            id: field
            objectName: "promptPassword"
            placeholderText: qsTr("Enter Password")
            Keys.onReturnPressed: root.keyfileVisible && root.keyfilePath === "" ? keyfileButton.forceActiveFocus() : root.proceed()
            Keys.onEnterPressed: root.keyfileVisible && root.keyfilePath === "" ? keyfileButton.forceActiveFocus() : root.proceed()
        }
        RowLayout {
            objectName: "keyfileRow"
            visible: root.keyfileVisible
            Label { objectName: "promptKeyfile"; text: root.keyfilePath; elide: Text.ElideMiddle; Layout.fillWidth: true }
            Button { id: keyfileButton; objectName: "chooseKeyfile"; text: qsTr("Choose Keyfile"); onClicked: root.pickKeyfile() }
        }
        Label {
            objectName: "promptError"
            visible: root.error !== ""
            text: root.error
            color: Theme.errorColor
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }
        Label { objectName: "summary"; visible: root.summaryText !== ""; text: root.summaryText; wrapMode: Text.WordWrap; Layout.fillWidth: true }
        Label {
            objectName: "bioAuthRequired"
            visible: root.bioAuthRequiredText !== ""
            text: root.bioAuthRequiredText
            color: Theme.errorColor
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }
        CheckBox {
            objectName: "saveBox"
            visible: root.showSaveBox
            text: root.saveBoxText
            checked: root.saveBoxChecked
            onToggled: root.saveBoxChecked = checked
        }
        RowLayout {
            Button {
                id: continueButton
                objectName: "promptContinue"
                text: root.buttonLabelText
                enabled: root.continueEnabled
                onClicked: root.continueClicked()
            }
            Button {
                id: forgotButton
                objectName: "promptSecondButton"
                visible: root.forgotVisible
                text: root.forgotButtonText
                onClicked: root.forgotButtonClicked()
            }
        }
    }
    ColumnLayout {
        id: busyColumn
        objectName: "busyColumn"
        anchors.centerIn: parent
        visible: root.progressing
        onImplicitHeightChanged: root.updateHeight()
        BusyIndicator { running: root.progressing; Layout.alignment: Qt.AlignHCenter }
        Label { objectName: "progressLabel"; text: root.progressLabelText }
    }
}
