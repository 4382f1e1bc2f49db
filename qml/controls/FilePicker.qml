import QtQuick 2.12
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0
import "../globals"
import "../globals/fontawesome.js" as FontAwesome

// A read-only path field with a button that opens the file chooser.
BaseTextField {
    id: field

    property bool openFileDialog: true
    property string path: ""
    property bool pickExistingFile: true
    property bool useSavePath: false
    property color buttonColor: BaseLabel.color
    property bool showPickerButton: true
    property var fileNameFilters: []
    readonly property alias dialog: dialog

    signal dialogRejected()

    readOnly: true
    cursorVisible: true
    Layout.fillWidth: true
    text: path.replace(/^file:\/\/\//, "")
    rightPadding: pickerButton.visible ? pickerButton.width : leftPadding

    function openDialog() {
        dialog.setFilters(fileNameFilters)
        if (!pickExistingFile)
            path = dialog.saveFile(useSavePath)
        else if (openFileDialog)
            path = dialog.selectFile(useSavePath)
        else
            path = dialog.selectFolder(useSavePath)
        if (path === "")
            dialogRejected()
    }

    Keys.onReturnPressed: openDialog()
    Keys.onEnterPressed: openDialog()
    TapHandler {
        onDoubleTapped: field.openDialog()
    }

    FilePickerDialog { id: dialog }

    FontButton {
        id: pickerButton
        iconText: FontAwesome.tool.folder_open
        color: field.buttonColor
        visible: field.showPickerButton
        width: 40
        height: field.height
        anchors.right: parent.right
        noborder: false
        onClicked: field.openDialog()
    }
}
