import QtQuick 2.9

// The actions as an activated row reaches them: the editor's, counting its triggers.
QtObject {
    readonly property string standsFor: "gActions"
    property QtObject editAction: QtObject {
        readonly property var standInOnly: ["triggers"]
        property int triggers: 0
        function trigger() { ++triggers }
    }
}
