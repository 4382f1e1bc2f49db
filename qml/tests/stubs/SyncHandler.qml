import QtQuick 2.9

Item {
    readonly property var standInOnly: ["statusReads"]
    property string currentVaultUUID: ""
    property bool isSyncEnabled: true
    property int statusReads: 0
    function getCurrentSyncStatus() { ++statusReads }
}
