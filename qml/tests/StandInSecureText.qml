import QtQuick 2.9

// Serves characters one at a time, as the secure text object does.
Item {
    readonly property string standsFor: "SecureText"
    property string text
    readonly property int length: text.length
    function at(index) { return text.charAt(index) }
}
