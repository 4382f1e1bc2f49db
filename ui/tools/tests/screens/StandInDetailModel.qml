import QtQuick 2.12

// An item page's model: a login with a user name, a password and one file.
QtObject {
    readonly property string standsFor: "gDetailModel"
    readonly property var standInOnly: ["emptyModel"]
    signal reload()
    property bool showingItem: true
    property bool canShare: true
    property bool readOnly: false
    property bool showingPassword: false
    property int visiblePasswordCount: 0
    property string itemNote: ""
    property string itemTitle: "Bank"
    property string itemVaultUUID: "v-1"
    property QtObject fieldsModel: ListModel {
        readonly property var standInOnly: ["rows"]
        // The rows as the detail model holds them: the core's field objects.
        readonly property var rows: [{ item_field_uid: 10, label: "username", type: "text", value: "enc:bob", sensitive: false },
                                     { item_field_uid: 0, label: "Details", type: "section", value: "", sensitive: false },
                                     { item_field_uid: 20, label: "password", type: "password", value: "enc:pw", sensitive: true }]
        function rowCount() { return rows.length }
        function get(index) { return rows[index] }
    }
    property QtObject attachmentsModel: ListModel {
        function rowCount() { return 1 }
        function get(index) { return { uuid: "a-1", name: "scan.pdf", type: "file" } }
        function getStringFromSize(size) { return size + " B" }
    }
    readonly property var emptyModel: ListModel {
        function rowCount() { return 0 }
        function get(index) { return {} }
    }
    property QtObject webformModel: emptyModel
    property QtObject webFieldsModel: emptyModel
    property bool webformExists: false
    property string itemIconPath: ""
    property string itemIconFavIconPath: ""
    function getTags() { return [] }
    function getUUID() { return "i-1" }
    function showEdit() {}
}
