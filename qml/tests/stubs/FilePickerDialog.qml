import QtQuick 2.9

QtObject {
    property string defaultName: ""
    property var nameFilters: []
    property string answer: ""
    function saveFile(remember) { return answer }
    function selectFile(remember) { return answer }
    function selectFolder(remember) { return answer }
    function close() {}
}
