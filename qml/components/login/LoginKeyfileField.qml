import QtQuick 2.12
import QtQuick.Controls 2.3
import Kelvra 1.0
import "../../controls"

// Chooses the vault's key file; the path itself is never shown.
BaseTextField {
    id: field

    property string path: ""
    property string watermarkText: ""
    readonly property alias dialog: dialog

    signal aboutToOpen()
    signal aboutToHide()
    signal fileSelected(string path)

    readOnly: true
    horizontalAlignment: TextInput.AlignHCenter
    allowCopy: false
    allowCut: false
    allowPaste: false

    function openDialog() {
        aboutToOpen()
        dialog.setFilters([qsTr("Kelvra Keyfile (*.kelvrakey)")])
        const chosen = dialog.selectFile(false)
        aboutToHide()
        if (chosen === "")
            return
        field.text = qsTr("Keyfile in Use")
        field.path = chosen
        fileSelected(chosen)
    }

    onPathChanged: field.text = path !== "" ? qsTr("Keyfile in Use") : ""
    Component.onCompleted: field.text = path !== "" ? qsTr("Keyfile in Use") : ""

    Keys.onReturnPressed: openDialog()
    Keys.onEnterPressed: openDialog()
    TapHandler { onTapped: field.openDialog() }

    FilePickerDialog { id: dialog }

    Label {
        objectName: "watermark"
        text: field.watermarkText
        opacity: 0.5
        visible: field.text === ""
        anchors.centerIn: parent
    }
}
