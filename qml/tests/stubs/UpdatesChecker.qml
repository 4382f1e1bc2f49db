import QtQuick 2.9

Item {
    readonly property var standInOnly: ["checks"]
    property string description: ""
    property bool running: false
    property bool updateAvailable: false
    property var data: ({})
    property int checks: 0
    function checkUpdate() { ++checks }
}
