import QtQuick 2.9

// The menu's file picker, answering a file to save to.
Item {
    readonly property string standsFor: "FilePickerDialog"
    function setDefaultName(fileName) {}
    function setFilters(filters) {}
    function saveFile(savePath) { return "/tmp/all.kelvrabackup" }
}
