import QtQuick 2.12
import QtQuick.Controls 2.3

// "Previous Backups": the list page over the manager's model of the folder.
Page {
    id: page
    objectName: "BackupPage"
    title: qsTr("Previous Backups")

    property bool loading: true

    signal restoreRequested(string path)

    function reload() {
        loading = true
        cAutoBackupManager.renewBackupModel()
    }
    function pointAtModel() {
        loader.item.backupModel = cAutoBackupManager.dataModel
        loader.item.rootIndex = cAutoBackupManager.dataModel.backupRootIndex()
        loading = false
    }

    Component.onCompleted: reload()

    Connections {
        target: cAutoBackupManager
        function onDataModelChanged() { page.pointAtModel() }
        function onBackupComplete() { page.pointAtModel() }
    }

    Loader {
        id: loader
        anchors.fill: parent
        anchors.margins: 16
        source: "AutobackupPage.qml"
    }
    Connections {
        target: loader.item
        function onRestoreRequested(path) { page.restoreRequested(path) }
    }
    BusyIndicator {
        anchors.centerIn: parent
        running: page.loading
        visible: running
    }
}
