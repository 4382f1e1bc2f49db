import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0
import "../../controls"
import "../../globals"
import "../setup/sync"
import "../../screens.js" as Screens

// The settings of one vault: name, icon, password, key file, sync, backup,
// information and removal. Sensitive actions pass the master-password prompt.
KelvraPage {
    id: page
    objectName: "VaultPage"

    property string vaultUUID: ""
    property string vaultTitle: ""
    property string vaultSubtitle: ""
    property string vaultImage: ""
    property bool isPrimaryVault: false
    property bool haveKeyFile: false
    property bool moreInfoExpanded: false
    property var vaultInfoDict: ({})
    property int setupSyncCloudId: -1
    property bool syncSetupOpened: false
    property string failure: ""
    property var menuEntries: []
    property var shownPassword: null
    readonly property alias syncSection: syncSection
    readonly property alias menu: moreMenu
    readonly property alias passwordRow: passwordRow
    readonly property alias changePasswordButton: changePasswordButton
    readonly property alias backupButton: backupButton
    readonly property alias infoButton: infoButton
    readonly property alias nameDialog: nameDialog
    readonly property alias doneDialog: doneDialog

    // The pages and choosers this page opens; tests put light stand-ins here.
    property string authorizePage: Qt.resolvedUrl("../authenticator/MPAuthenticatorPage.qml")
    property string changePasswordPage: Qt.resolvedUrl("../changePassword/ChangePasswordPage.qml")
    property string iconChooserPage: Qt.resolvedUrl("../../items/IconChooser.qml")
    property var chooseSavePath: function (defaultName, filters) {
        savePicker.setFilters(filters)
        savePicker.setDefaultName(defaultName)
        return savePicker.saveFile(false)
    }

    signal vaultErased()
    signal disablePageDismiss()
    signal enablePageDismiss()

    function subtitleFor(items, attachments) {
        if (attachments === 0 && items === 0)
            return qsTr("No Item")
        if (attachments === 0 && items === 1)
            return qsTr("%1 Item").arg(items)
        if (attachments === 1 && items === 0)
            return qsTr("%1 Attachment").arg(attachments)
        if (attachments >= 1 && items === 0)
            return qsTr("%1 Attachments").arg(attachments)
        if (attachments === 1 && items === 1)
            return qsTr("%1 Item, %2 Attachment").arg(items).arg(attachments)
        if (attachments === 0 && items >= 1)
            return qsTr("%1 Items").arg(items)
        return qsTr("%1 Items, %2 Attachments").arg(items).arg(attachments)
    }

    function refreshVaultMeta() {
        const index = gVaultModel.getIndexForVaultUUID(vaultUUID)
        if (index < 0)
            return
        const row = gVaultModel.get(index)
        vaultInfoDict = row
        vaultTitle = row.vault_name
        vaultImage = row.vaultImage
        vaultUUID = row.vault_uuid
        haveKeyFile = !!row.have_keyfile
        vaultSubtitle = subtitleFor(row.vault_items_count || 0, row.vault_att_count || 0)
    }

    function buildMenu() {
        const entries = []
        if (!isPrimaryVault)
            entries.push({ id: "name", text: qsTr("Change Name") }, { id: "icon", text: qsTr("Change Icon") },
                         { id: "show_password", text: qsTr("Show Password") })
        if (haveKeyFile) {
            entries.push({ id: "view_keyfile", text: qsTr("Keyfile QR Code") })
            if (!isPrimaryVault)
                entries.push({ id: "export_keyfile", text: qsTr("Export Keyfile") })
        }
        if (!isPrimaryVault)
            entries.push({ id: "erase", text: qsTr("Remove Vault") })
        menuEntries = entries
    }

    function menuChosen(id) {
        if (id === "name")
            nameDialog.openWith(vaultTitle)
        else if (id === "icon")
            openIconChooser()
        else
            authorize(id, "")
    }

    function authorize(identifier, description) {
        const properties = { identifier: identifier,
                             ignoreKeyfile: identifier === "view_keyfile" || identifier === "export_keyfile" }
        if (description !== "")
            properties.description = description
        const prompt = pageStack.push(authorizePage, properties)
        if (prompt)
            prompt.result.connect(authorized)
        return prompt
    }

    function changePassword() {
        authorize("change_pwd", isPrimaryVault
                  ? qsTr("Enter the Master Password to authorize yourself.")
                  : qsTr("You are trying to change the password of the \"%1\" Vault. Please enter the Master Password to authorize yourself.").arg(vaultTitle))
    }

    function authorized(isAuthenticated, identifier) {
        if (!isAuthenticated)
            return
        pageStack.pop(page)
        failure = ""
        if (identifier === "erase") {
            const remove = pageStack.push(Qt.resolvedUrl("RemoveVault.qml"), { vaultName: vaultTitle, vaultUUID: vaultUUID })
            if (remove)
                remove.vaultRemoved.connect(function () {
                    pageStack.pop(page)
                    page.vaultErased()
                })
        } else if (identifier === "change_pwd") {
            const change = pageStack.push(changePasswordPage, {
                cloudName: syncSection.cloudName, vaultUUID: vaultUUID, haveKeyfile: haveKeyFile,
                keyfilePath: isPrimaryVault ? cPrimaryVault.keyfilePath : "" })
            if (change)
                change.passwordChanged.connect(function (success) {
                    if (!success)
                        return
                    refreshVaultMeta()
                    buildMenu()
                    pageStack.pop(page)
                })
        } else if (identifier === "export_keyfile") {
            delay(200, exportKeyfile)
        } else if (identifier === "view_keyfile") {
            pageStack.push(Screens.url("VaultKeyFilePage"), { vaultUUID: vaultUUID })
        } else if (identifier === "show_password") {
            shownPassword = gVaultModel.getMPForVault(vaultUUID)
            passwordLabel.masked = cSecurePreferences.hideSensitive
            passwordRow.visible = true
        }
    }

    function exportKeyfile() {
        const path = chooseSavePath("", [qsTr("Kelvra Keyfile (*.kelvrakey)")])
        if (path === "")
            return
        if (gVaultModel.exportKeyfile(vaultUUID, gUtilityWorker.covertFilePathToFileUrl(path)))
            doneDialog.open()
        else
            failure = qsTr("The key file could not be exported.")
    }

    function backUp() {
        const path = chooseSavePath(gUtilityWorker.getBackupFileNameForVault(vaultUUID),
                                    [qsTr("Kelvra backup files (*.kelvrabackup)"), qsTr("AllFiles (*)")])
        if (path === "")
            return
        failure = ""
        if (!gBackupRestoreHandler.createBackupOfVault(gUtilityWorker.covertFilePathToFileUrl(path), vaultUUID))
            failure = qsTr("The backup could not be made.")
    }

    function rename(name) {
        if (!gVaultModel.updateVaultName(name, vaultUUID))
            failure = qsTr("The vault could not be renamed.")
        refreshVaultMeta()
    }

    function changeIcon(icon) {
        if (!gVaultModel.updateVaultIcon(icon, vaultUUID))
            failure = qsTr("The vault icon could not be changed.")
        refreshVaultMeta()
    }

    function openIconChooser() {
        const chooser = pageStack.push(iconChooserPage, { iconType: 1, canGoBack: true })
        if (!chooser)
            return
        chooser.iconIndexSelected.connect(function (path, name) {
            pageStack.pop(page)
            changeIcon(name)
        })
        chooser.customIconSelected.connect(function (path, uuid) {
            pageStack.pop(page)
            changeIcon(uuid)
        })
        chooser.backPressed.connect(function () { pageStack.pop(page) })
    }

    function goBack() {
        if (!titlebar.backEnable)
            return
        backPressed()
        if (pageStack && pageStack.depth > 1 && pageStack.currentItem === page)
            pageStack.pop()
    }

    Component.onCompleted: {
        refreshVaultMeta()
        isPrimaryVault = vaultUUID === "primary"
        buildMenu()
        // The primary vault too: its section would otherwise ask for the sync of vault "".
        syncSection.vaultUUID = vaultUUID
        syncSection.refresh()
        // Once the stack has this page: a push while it still completes this page's is refused.
        if (setupSyncCloudId > 0)
            Qt.callLater(openRequestedSync)
    }

    function openRequestedSync() {
        if (syncSetupOpened)
            return
        syncSetupOpened = true
        syncSection.setupSyncOfCloud(setupSyncCloudId)
    }

    Keys.onEscapePressed: goBack()

    Connections {
        target: gVaultModel
        function onVaultCountChanged() { page.refreshVaultMeta() }
        function onModelRefreshDone() { page.refreshVaultMeta() }
    }
    Connections {
        target: gBackupRestoreHandler
        function onBackupTaken(success) {
            if (!success)
                page.failure = qsTr("The backup could not be made.")
        }
    }

    FilePickerDialog { id: savePicker }

    header: Titlebar {
        id: titlebar
        objectName: "titlebar"
        title: qsTr("Vault Settings")
        onBackPressed: page.goBack()
        moreMenu: Menu {
            id: moreMenu
            objectName: "vaultMenu"
            Repeater {
                model: page.menuEntries
                MenuItem {
                    objectName: "menu_" + modelData.id
                    text: modelData.text
                    onTriggered: page.menuChosen(modelData.id)
                }
            }
        }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        clip: true

        ColumnLayout {
            id: body
            x: 20
            y: 20
            width: flick.width - 40
            spacing: 10
            // Set, not bound: the column's height follows its width, which follows the view.
            onImplicitHeightChanged: flick.contentHeight = implicitHeight + 40

            MaskedImage {
                objectName: "vaultPicture"
                masktype: "round"
                imageSource: page.vaultImage
                Layout.preferredWidth: 64
                Layout.preferredHeight: 64
                Layout.alignment: Qt.AlignHCenter
            }
            Label {
                objectName: "vaultTitle"
                text: page.vaultTitle
                font.bold: true
                Layout.alignment: Qt.AlignHCenter
            }
            Label {
                objectName: "vaultSubtitle"
                text: page.vaultSubtitle
                visible: text !== ""
                opacity: 0.7
                Layout.alignment: Qt.AlignHCenter
            }
            Label {
                objectName: "failure"
                text: page.failure
                visible: text !== ""
                color: Theme.errorColor
                wrapMode: Label.Wrap
                Layout.fillWidth: true
            }

            Label { text: qsTr("Vault Password"); font.bold: true; Layout.topMargin: 10 }
            RowLayout {
                id: passwordRow
                objectName: "passwordRow"
                visible: false
                PasswordLabel {
                    id: passwordLabel
                    objectName: "passwordLabel"
                    secureText: page.shownPassword
                    Layout.fillWidth: true
                }
                ToolItem {
                    objectName: "eyeButton"
                    visible: cSecurePreferences.hideSensitive
                    iconText: passwordLabel.masked ? "toolbar/show" : "toolbar/hide"
                    tooltipText: passwordLabel.masked ? qsTr("Show") : qsTr("Hide")
                    onClicked: passwordLabel.masked = !passwordLabel.masked
                }
            }
            Label {
                objectName: "passwordComment"
                wrapMode: Label.Wrap
                Layout.fillWidth: true
                text: page.isPrimaryVault
                      ? (gVaultModel.vaultCount > 1
                         ? qsTr("Changes password of the \"%1\" vault which acts as Master Password of Kelvra.").arg(qsTr("Primary"))
                         : qsTr("Changes the Master Password of Kelvra."))
                      : qsTr("Changes the password for the \"%1\" Vault.").arg(page.vaultTitle)
            }
            Button {
                id: changePasswordButton
                objectName: "changePasswordButton"
                text: page.isPrimaryVault ? qsTr("Change Master Password") : qsTr("Change Password")
                onClicked: page.changePassword()
                Keys.onReturnPressed: page.changePassword()
                Keys.onEnterPressed: page.changePassword()
            }

            Label { text: qsTr("Synchronize"); font.bold: true; Layout.topMargin: 10 }
            SyncLayout {
                id: syncSection
                pageStack: page.pageStack
                Layout.fillWidth: true
                onIsDeletingDataFromCloudChanged: {
                    titlebar.backEnable = !isDeletingDataFromCloud
                    gUIState.disableSyncAction = isDeletingDataFromCloud
                    if (isDeletingDataFromCloud)
                        page.disablePageDismiss()
                    else
                        page.enablePageDismiss()
                }
            }

            Label { text: qsTr("Backup"); font.bold: true; Layout.topMargin: 10 }
            Label {
                wrapMode: Label.Wrap
                Layout.fillWidth: true
                text: page.isPrimaryVault ? qsTr("Allows you to take backup of the \"%1\" vault.").arg(qsTr("Primary"))
                                          : qsTr("Allows you to take backup of the vault \"%1\".").arg(page.vaultTitle)
            }
            Button {
                id: backupButton
                objectName: "backupButton"
                text: qsTr("Back up Now")
                onClicked: page.backUp()
            }

            Button {
                id: infoButton
                objectName: "infoButton"
                text: qsTr("Vault Info")
                visible: !page.moreInfoExpanded
                onClicked: {
                    page.moreInfoExpanded = true
                    page.refreshVaultMeta()
                }
            }
            ColumnLayout {
                objectName: "vaultInfo"
                visible: page.moreInfoExpanded
                spacing: 4
                readonly property bool passwordChanged: (page.vaultInfoDict.last_password_changed_time || 0) !== 0
                Label { text: qsTr("Vault Info"); font.bold: true }
                Label {
                    objectName: "lastModified"
                    text: qsTr("Last Modified:") + " "
                          + gUtilityWorker.humanreableDateFromTimestamp(page.vaultInfoDict.last_modified_time || 0)
                }
                Label { text: qsTr("From %1").arg(page.vaultInfoDict.last_modified_device || "") }
                Label {
                    visible: parent.passwordChanged
                    text: qsTr("Last Password Changed:") + " "
                          + gUtilityWorker.humanreableDateFromTimestamp(page.vaultInfoDict.last_password_changed_time || 0)
                }
                Label {
                    visible: parent.passwordChanged
                    text: qsTr("From %1").arg(page.vaultInfoDict.last_password_changing_device || "")
                }
                Label {
                    objectName: "keyfileInUse"
                    text: qsTr("Keyfile in Use:") + " " + (page.haveKeyFile ? qsTr("Yes") : qsTr("No"))
                }
            }
        }
    }

    Dialog {
        id: nameDialog
        objectName: "nameDialog"
        title: qsTr("Change Name")
        modal: true
        anchors.centerIn: parent
        width: 320
        standardButtons: Dialog.Ok | Dialog.Cancel
        function openWith(name) {
            nameField.text = name
            open()
            nameField.forceActiveFocus()
        }
        onAccepted: if (nameField.text.trim() !== "") page.rename(nameField.text.trim())
        ColumnLayout {
            anchors.fill: parent
            Label { text: qsTr("Vault Name") }
            TextField {
                id: nameField
                objectName: "nameField"
                maximumLength: 60
                Layout.fillWidth: true
                onAccepted: nameDialog.accept()
            }
        }
    }

    Dialog {
        id: doneDialog
        objectName: "keyfileExported"
        title: qsTr("Keyfile Exported")
        modal: true
        anchors.centerIn: parent
        standardButtons: Dialog.Ok
        Component.onCompleted: standardButton(Dialog.Ok).text = qsTr("Done")
        Label { text: qsTr("The file is exported successfully.") }
    }
}
