import QtQuick 2.9
import QtQuick.Controls 2.3

// Stands in for the list of automatic backups.
Page {
    objectName: "StandInBackupList"
    property bool openedFromRestore: false
    signal restoreBackup(string path)
    signal backPressed()
}
