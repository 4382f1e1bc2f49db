import QtQuick 2.9
import QtQuick.Controls 2.3

// Stands in for the backup restore page: keeps what it was given and reports on request.
Page {
    objectName: "StandInRestorePage"
    property string vaultName: ""
    property string backupFilePath: ""
    property bool isKelvra5Restore: false
    signal vaultCreated(bool success)
    signal restoredFromBackups(bool success)
    signal backPressed()
}
