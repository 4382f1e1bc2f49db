import QtQuick 2.9
import QtQuick.Controls 2.3

// Stands in for the restore password prompt: answers on request and then leaves its stack
// by itself, as the unlock screens' prompt does.
Page {
    objectName: "StandInRestorePrompt"
    readonly property var standInOnly: ["answer"]
    property string restoreDirectoryPath: ""
    property string vaultName: ""
    property string cloudName: ""
    property bool isKeyFileRequired: false
    property bool isV5Restore: false
    signal result(bool isAuthenticated, var authResult)

    function answer(authenticated, authResult) {
        result(authenticated, authResult)
        StackView.view.pop()
    }
}
