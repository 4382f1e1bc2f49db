import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0
import "../../controls"
import "../../globals"
import "../../globals/fontawesome.js" as FontAwesome

// The vaults in the settings: the default vault for new items, each vault's
// settings page and the way to create a vault.
KelvraPage {
    id: page
    objectName: "VaultListPage"

    property bool launchAddVault: false
    property bool canGoBack: false
    readonly property alias list: list
    readonly property SystemPalette systemColors: SystemPalette { colorGroup: SystemPalette.Active }

    // The set-up pages this page opens; tests put light stand-ins here.
    property string vaultNamePage: Qt.resolvedUrl("../setup/VaultNameIconPicker.qml")
    property string addVaultPage: Qt.resolvedUrl("../setup/AddVault.qml")

    signal disablePageDismiss()
    signal enablePageDismiss()

    function goBack() {
        backPressed()
        if (pageStack && pageStack.depth > 1)
            pageStack.pop()
    }

    function openVault(index) {
        const vault = pageStack.push(Qt.resolvedUrl("VaultPage.qml"), { vaultUUID: gVaultModel.getVaultUUIDForIndex(index) })
        if (!vault)
            return null
        vault.disablePageDismiss.connect(page.disablePageDismiss)
        vault.enablePageDismiss.connect(page.enablePageDismiss)
        vault.vaultErased.connect(function () { pageStack.pop(page) })
        return vault
    }

    function openAddVault() {
        const namePage = pageStack.push(vaultNamePage, { canGoBack: true })
        if (!namePage)
            return null
        namePage.backPressed.connect(function () { pageStack.pop(page) })
        namePage.submitted.connect(function (name, icon) {
            if (!gVaultModel.canSetVaultName(name)) {
                namePage.error = qsTr("This vault name is already in use. Please use a different name!")
                return
            }
            pageStack.pop(page)
            openNewVault(name, icon)
        })
        return namePage
    }

    function openNewVault(name, icon) {
        const add = pageStack.push(addVaultPage, {
            vaultName: name, vaultIcon: icon,
            createNewDescription: qsTr("Either you can create a new vault or restore an existing data into it.") })
        if (!add)
            return
        add.backPressed.connect(function () { pageStack.pop(page) })
        add.vaultCreatedSucess.connect(function (success) {
            if (!success)
                return
            pageStack.pop(page)
            list.model = gVaultModel
            page.enablePageDismiss()
        })
        add.restoredFromBackups.connect(function () { pageStack.pop(page) })
    }

    Component.onCompleted: {
        if (launchAddVault)
            openAddVault()
        gVaultModel.refresh()
    }

    Keys.onEscapePressed: goBack()

    header: Titlebar {
        objectName: "titlebar"
        title: qsTr("Vaults")
        backIcon: cDeviceInfo.mode === "mobile" || page.canGoBack
                  ? FontAwesome.tool.back : FontAwesome.tool.close
        onBackPressed: page.goBack()
        contents: ToolItem {
            objectName: "createVaultButton"
            iconText: FontAwesome.tool.add
            tooltipText: qsTr("Create New")
            onClicked: page.openAddVault()
        }
    }

    ListView {
        id: list
        objectName: "vaultList"
        anchors.fill: parent
        clip: true
        model: gVaultModel
        currentIndex: -1
        focus: true
        header: Loader {
            objectName: "defaultVaultHeader"
            width: list.width
            active: gUIState.multipleVaults
            visible: active
            height: active ? implicitHeight : 0
            sourceComponent: ColumnLayout {
                spacing: 6
                Label {
                    text: qsTr("Always Save Items to Vault")
                    Layout.leftMargin: 12
                    Layout.topMargin: 10
                }
                VaultPicker {
                    objectName: "defaultVaultPicker"
                    model: gVaultModel
                    showShortcut: false
                    Layout.leftMargin: 12
                    Layout.bottomMargin: 10
                    Component.onCompleted: {
                        const saved = gVaultModel.getIndexForVaultUUID(cPreferences.alwaysSaveToVault)
                        currentIndex = saved > 0 ? saved : 0
                    }
                    onActivated: cPreferences.alwaysSaveToVault = gVaultModel.getVaultUUIDForIndex(index)
                }
            }
        }
        delegate: ItemDelegate {
            id: row
            objectName: "vaultRow_" + index
            width: list.width
            height: 60
            highlighted: ListView.isCurrentItem
            readonly property bool migrated: (cPreferences.oneDriveMigratedVaults || []).indexOf(model.vault_uuid) >= 0
            readonly property alias cloud: cloud
            SyncHandler { id: sync }
            Component.onCompleted: {
                sync.currentVaultUUID = gVaultModel.getVaultUUIDForIndex(index)
                sync.getCurrentSyncStatus()
            }
            contentItem: RowLayout {
                spacing: 10
                MaskedImage {
                    masktype: "round"
                    imageSource: model.vaultImage
                    Layout.preferredWidth: 40
                    Layout.preferredHeight: 40
                }
                ColumnLayout {
                    spacing: 0
                    Layout.fillWidth: true
                    Label { textFormat: Text.PlainText; text: model.vault_name; font.bold: true; elide: Text.ElideRight; Layout.fillWidth: true }
                    Label { textFormat: Text.PlainText; text: model.subtitle; opacity: 0.7; elide: Text.ElideRight; Layout.fillWidth: true }
                }
                VaultCloudIcon {
                    id: cloud
                    objectName: "vaultCloud"
                    remoteId: sync.remoteID
                    iconColor: row.migrated ? Theme.errorColor : page.systemColors.mid
                }
            }
            onClicked: {
                page.openVault(index)
                list.currentIndex = -1
            }
            Keys.onReturnPressed: page.openVault(index)
            Keys.onEnterPressed: page.openVault(index)
        }
        Keys.onReturnPressed: if (currentIndex >= 0) page.openVault(currentIndex)
        Keys.onEnterPressed: if (currentIndex >= 0) page.openVault(currentIndex)
    }
}
