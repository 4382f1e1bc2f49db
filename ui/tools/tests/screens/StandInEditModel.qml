import QtQuick 2.12

// An item editor's model with a user name and a password field.
QtObject {
    readonly property string standsFor: "gEditModel"
    readonly property var standInOnly: ["stored"]
    signal reload()
    signal saveFailed(string message)
    signal saveSucceeded()
    signal showFavIconErrorMessageWithTitle(string message, string title)
    signal showFavIconFetchInProgress()
    property string pageTitle: "Edit"
    property string itemTitle: "Bank"
    property bool favIconIsInUse: false
    property string itemIconPath: ""
    property string itemIconFavIconPath: ""
    property var stored: ({})
    property QtObject fieldsModel: ListModel {
        function items() {
            return [{ label: "username", type: "text", value: "enc:bob", sensitive: false },
                    { label: "password", type: "password", value: "enc:old", sensitive: true }]
        }
        function setValue(index, value) { const s = stored; s[index] = value; stored = s }
    }
    property QtObject tagsModel: ListModel { function rowCount() { return 1 } function get(index) { return { value: "" } } }
    property QtObject attachmentsModel: ListModel {
        signal attachmentIsLarge(string path)
        signal attachmentCouldNotRead(string path)
        function rowCount() { return 0 }
        function get(index) { return {} }
    }
    function setItemTitle(title) {}
    function useFavicon(useOrNot) {}
    function saveAction() {}
}
