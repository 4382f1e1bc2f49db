import QtQuick 2.9

// The detail model as an activated row reaches it: what it was asked to show and copy.
QtObject {
    readonly property string standsFor: "gDetailModel"
    readonly property var standInOnly: ["copied", "shown"]
    property bool totpExists: false
    property var copied: []
    property int shown: 0
    function copyFirstFieldOfType(fieldType) { copied.push(fieldType) }
    function showDetail() { ++shown }
}
