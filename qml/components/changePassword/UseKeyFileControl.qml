import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0

// Whether a key file is used, which one, and the making of a new one.
ColumnLayout {
    id: root

    property string checkBoxText: ""
    property bool useKeyFile: false
    property string filePath: ""
    property bool showPickers: true
    readonly property var fileNameFilters: [qsTr("Kelvra Keyfile (*.kelvrakey)")]

    signal generateKeyfile(string path)

    function chooseKeyfile() {
        picker.setFilters(fileNameFilters)
        const path = picker.selectFile(false)
        if (path !== "")
            filePath = path
    }

    function makeKeyfile() {
        picker.setFilters(fileNameFilters)
        const path = picker.saveFile(false)
        if (path === "")
            return
        filePath = gUtilityWorker.covertFilePathToFileUrl(path)
        generateKeyfile(path)
    }

    FilePickerDialog { id: picker }

    CheckBox {
        objectName: "useKeyFileBox"
        text: root.checkBoxText
        checked: root.useKeyFile
        onToggled: root.useKeyFile = checked
        Layout.fillWidth: true
    }
    RowLayout {
        objectName: "keyFilePicker"
        visible: root.showPickers && root.useKeyFile
        Layout.fillWidth: true
        Label {
            objectName: "keyFilePath"
            text: root.filePath.replace(/^file:\/\//, "")
            elide: Text.ElideMiddle
            Layout.fillWidth: true
        }
        Button { objectName: "chooseKeyFile"; text: qsTr("Choose Keyfile"); onClicked: root.chooseKeyfile() }
        Button { objectName: "generateKeyFile"; text: qsTr("Generate Keyfile"); onClicked: root.makeKeyfile() }
    }
}
