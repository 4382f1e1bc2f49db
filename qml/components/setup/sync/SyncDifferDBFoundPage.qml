import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import ".."

// The question when the cloud holds another vault than this one: merge both, or disconnect.
SetupPage {
    id: page
    objectName: "SyncDifferDBFoundPage"

    property string _cloudname: ""
    property string _differJsonString: ""
    property string vaultUUID: ""
    readonly property var differ: _differJsonString !== "" ? JSON.parse(_differJsonString) : ({})
    readonly property var localMeta: differ.local_meta || ({})
    readonly property var cloudMeta: differ.cloud_meta || ({})
    readonly property string vaultName: gVaultModel.getVaultNameForUUID(vaultUUID)

    signal acceptButtonClicked()
    signal disconnectButtonClicked()

    pageTitle: qsTr("Sync Error")

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 12
        Label {
            objectName: "differText"
            text: page.vaultUUID === "primary" || page.vaultUUID === ""
                  ? qsTr("It seems you are trying to sync two different databases. After syncing your data will be merged with data on %1.").arg(page._cloudname)
                  : qsTr("It seems you are trying to sync two different databases. After syncing your data of \"%1\" vault will be merged with data on %2.").arg(page.vaultName).arg(page._cloudname)
            wrapMode: Label.Wrap
            Layout.fillWidth: true
        }
        GridLayout {
            columns: 2
            visible: page._differJsonString !== ""
            Label { text: qsTr("Your Data"); font.bold: true }
            Label { text: page._cloudname; font.bold: true }
            Label { text: qsTr("Items - %1").arg(page.localMeta.vault_items_count || 0) }
            Label { text: qsTr("Items - %1").arg(page.cloudMeta.vault_items_count || 0) }
            Label { text: qsTr("Attachments - %1").arg(page.localMeta.vault_att_count || 0) }
            Label { text: qsTr("Attachments - %1").arg(page.cloudMeta.vault_att_count || 0) }
        }
        RowLayout {
            Button { text: qsTr("Disconnect"); onClicked: page.disconnectButtonClicked() }
            Button { text: qsTr("Merge"); highlighted: true; onClicked: page.acceptButtonClicked() }
        }
        Item { Layout.fillHeight: true }
    }
}
