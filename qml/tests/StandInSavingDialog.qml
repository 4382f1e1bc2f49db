import QtQuick 2.9

// The menu's file picker: answers the file the test names as the one chosen
// to save to, or none when the user cancels.
Item {
    readonly property string standsFor: "FilePickerDialog"
    readonly property var standInOnly: ["answer"]
    property string answer: ""
    function setDefaultName(fileName) {}
    function setFilters(filters) {}
    function saveFile(savePath) { return answer }
}
