import QtQuick 2.12

// The assistant's change-password handler: records the password it is to fill.
ListModel {
    readonly property string standsFor: "cChangePwdHandler"
    readonly property var standInOnly: ["filled"]
    property string selectedVaultUUID: ""
    property string domain: "bank.example"
    property string headerText: ""
    property QtObject proxyModel: ListModel {}
    property string filled: ""
    function emptyIndicatorInfo() { return { text: "" } }
    function handleItemSelctedAtIndex(index) {}
    function handleFillPassword(pwd) { filled = pwd; return true }
}
