import QtQuick 2.9

// The tag field's completion: the vault's tags, and those the item carries.
QtObject {
    id: backend
    readonly property string standsFor: "components/main/TagEditor.qml#completion"
    readonly property var standInOnly: ["tags", "carried"]
    property var tags: [ { icon: "", path: "Work:Projects", parent_uuid: "p" },
                         { icon: "", path: "Work:Private", parent_uuid: "p" },
                         { icon: "", path: "Home", parent_uuid: "" } ]
    property var carried: ["Work:Private"]
    property QtObject tagsModel: QtObject {
        function isTagPresent(tag) { return backend.carried.indexOf(tag) >= 0 }
    }
    function getMatchingTags(text, parentPath) {
        return tags.filter(function (t) { return t.path.indexOf(parentPath + text) === 0 })
    }
}
