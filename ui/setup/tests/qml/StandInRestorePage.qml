import QtQuick 2.9

// Stands in for the backup restore page: keeps what it was given and reports on request.
Item {
    objectName: "StandInRestorePage"
    property string vaultName: ""
    property string backupFilePath: ""
    property bool isKelvra5Restore: false
    signal vaultCreated(bool success)
    signal restoredFromBackups(bool success)
    signal backPressed()
}
