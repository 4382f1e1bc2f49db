import QtQuick 2.9

// The file chooser: answers what the test put in `answer` and keeps what the
// screen asked for.
Item {
    readonly property var standInOnly: ["answer", "shownFilters", "shownName"]
    property string answer: ""
    property var shownFilters: []
    property string shownName: ""
    function setFilters(filters) { shownFilters = filters }
    function setDefaultName(fileName) { shownName = fileName }
    function setTitle(title) {}
    function setSensitive(sensitive) {}
    function handleLock(state) {}
    function saveFile(savePath) { return answer }
    function selectFile(savePath) { return answer }
    function selectFolder(savePath) { return answer }
    function selectMultipleFiles(savePath) { return answer === "" ? [] : [answer] }
    function close() {}
}
