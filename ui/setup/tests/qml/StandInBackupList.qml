import QtQuick 2.9

// Stands in for the list of automatic backups.
Item {
    objectName: "StandInBackupList"
    property bool openedFromRestore: false
    signal restoreBackup(string path)
    signal backPressed()
}
