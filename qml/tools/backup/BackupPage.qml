import QtQuick 2.12
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3

// "Previous Backups": the list page over the manager's model of the folder.
// A chosen archive leaves as restoreBackup; the host opens the restore screens.
Page {
    id: page
    objectName: "BackupPage"
    title: qsTr("Previous Backups")

    // Opened from a restore choice rather than from the settings.
    property bool openedFromRestore: false
    property bool loading: true

    signal restoreBackup(string path)
    signal backPressed()

    function reload() {
        loading = true
        cAutoBackupManager.renewBackupModel()
    }
    function pointAtModel() {
        const model = cAutoBackupManager.dataModel
        loader.item.backupModel = model
        loader.item.rootIndex = model.backupRootIndex()
        loading = false
    }

    Component.onCompleted: reload()

    Connections {
        target: cAutoBackupManager
        function onDataModelChanged() { page.pointAtModel() }
        function onBackupComplete() { page.pointAtModel() }
    }

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "backupsBackButton"
                text: qsTr("Back")
                onClicked: page.backPressed()
            }
            Label {
                Layout.fillWidth: true
                text: page.title
                font.bold: true
            }
        }
    }

    Loader {
        id: loader
        anchors.fill: parent
        anchors.margins: 16
        source: "AutobackupPage.qml"
    }
    Connections {
        target: loader.item
        function onRestoreRequested(path) { page.restoreBackup(path) }
    }
    BusyIndicator {
        anchors.centerIn: parent
        running: page.loading
        visible: running
    }
}
