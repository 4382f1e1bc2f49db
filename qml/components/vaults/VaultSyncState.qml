import QtQuick 2.9
import Kelvra 1.0

// The sync state of one vault as its picture shows it: 1 while syncing, 2
// after an error, a different vault or no vault in the cloud, or a password
// mismatch; 0 otherwise.
Item {
    id: root

    property string vaultUUID: ""
    property bool problem: false
    readonly property int state: handler.running ? 1 : (problem || handler.isError ? 2 : 0)
    readonly property int remoteId: handler.remoteID
    readonly property alias handler: handler

    function refresh() {
        if (vaultUUID === "" || vaultUUID === "all")
            return
        problem = false
        handler.currentVaultUUID = vaultUUID
        handler.getCurrentSyncStatus()
    }

    onVaultUUIDChanged: refresh()

    SyncHandler {
        id: handler
        onDifferentVaultFoundOnCloud: root.problem = true
        onNoVaultDBFound: root.problem = true
        onPasswordMismatchErrorOccured: root.problem = true
        onRunningChanged: if (running) root.problem = false
    }
}
