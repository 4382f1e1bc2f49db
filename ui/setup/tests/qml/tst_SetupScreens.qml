import QtQuick 2.9
import QtQuick.Controls 2.3
import QtTest 1.2
import Kelvra 1.0
import "../../../../qml/tests"
import "qrc:/qml/globals"
import "qrc:/qml/globals/links.js" as LinkText

// The set-up screens over the scripted core: what each step shows and what reaches the core.
TestCase {
    id: test

    // The main stack's root and page stack, which the screens' tool buttons reach.
    StandInRootItem { id: gRootItem }
    readonly property StackView gPageStack: gRootItem.gPageStack
    StandInActions { id: gActions }
    name: "SetupScreens"
    when: windowShown
    visible: true
    width: 800
    height: 600

    readonly property string screens: "qrc:/qml/components/setup/"

    Component {
        id: stackComponent
        StackView { width: 800; height: 600 }
    }

    function stackWith(file, properties) {
        const stack = createTemporaryObject(stackComponent, test)
        stack.push(Qt.resolvedUrl(screens + file), properties || {})
        return stack
    }

    function find(item, name) { return findChild(item, name) }

    function typeInto(field, text) {
        field.forceActiveFocus()
        for (let i = 0; i < text.length; ++i)
            keyClick(text.charAt(i))
    }

    // The core's shapes: a sync's state, a password's strength, a vault made and a vault's row.
    function over(defaults, given) {
        for (const key in given)
            defaults[key] = given[key]
        return defaults
    }
    // The account is a folder's, of the cloud the sync is set up with.
    function syncing(given) {
        return over({ success: true, sync_enabled: 0, running: false, isError: false, sync_error_info: "",
                      sync_last_done_time: 0, sync_last_attempt_time: 0, state: 0,
                      userinfo: { auth_result_url: "", cloud_id: given.sync_enabled || 0 } }, given)
    }
    function strength(given) {
        return over({ score: 0, suggestions: [], warning: "", cracktime: 0, cracktimedisplay: "", type: "" }, given)
    }
    function madeVault() {
        return { vault_name: "", vault_uuid: "", have_keyfile: false, open: true }
    }
    function vaultRow(given) {
        return over({ vault_uuid: "", vault_name: "", vault_icon: "", vault_items_count: 0, vault_att_count: 0,
                      have_keyfile: 0, version: 6, encryption_algo: "", kdf_algo: "", kdf_iter: 0,
                      creating_device: "", last_modified_device: "", last_modified_time: 0,
                      last_password_changed_time: 0, last_password_changing_device: "" }, given)
    }

    function test_newVaultSteps() {
        testCore.clear()
        testCore.reply("master/estimate", { success: true, strength: strength({ score: 2, suggestions: ["avoid_sequences"] }) })
        testCore.reply("master/create", { success: true, vault: madeVault() })
        const stack = stackWith("NewVaultPage.qml")
        const page = stack.currentItem
        const continueButton = find(page, "continueButton")
        verify(!continueButton.enabled)
        verify(find(page, "lengthHint").visible)
        typeInto(page.passwordField, "abc")
        tryCompare(continueButton, "enabled", true)
        compare(testCore.lastSecret("master/estimate"), "abc")
        verify(find(page, "strengthBar").visible)
        verify(!find(page, "lengthHint").visible)
        mouseClick(continueButton)
        compare(page.creator.pageNumber, 1)
        compare(find(page, "pageTitle").text, "Verify")
        typeInto(page.confirmField, "abd")
        keyClick(Qt.Key_Return)
        compare(find(page, "confirmError").text, "Your password and confirmation password do not match.")
        compare(testCore.count("master/create"), 0)
        // Back returns to the password with the confirmation emptied.
        page.requestBack()
        compare(page.creator.pageNumber, 0)
        compare(page.confirmField.text, "")
        keyClick(Qt.Key_Return)
        typeInto(page.confirmField, "abc")
        const created = signalSpy.createObject(test, { target: page, signalName: "vaultCreated" })
        verify(!find(page, "saveMpBox").visible)
        mouseClick(find(page, "confirmDone"))
        compare(page.creator.pageNumber, 2)
        tryCompare(created, "count", 1)
        compare(created.signalArguments[0][0], true)
        compare(testCore.lastSecret("master/create"), "abc")
        compare(testCore.lastData("master/create").vault_name, "Primary")
        // Back on the last step does nothing.
        page.requestBack()
        compare(page.creator.pageNumber, 2)
        compare(stack.depth, 1)
    }

    // A further vault's password can be kept as an item of the primary vault: the choice on the
    // confirmation step goes with the creation.
    function test_newVaultKeepsItsPasswordAsAnItem_data() {
        return [ { tag: "kept", save: true }, { tag: "not kept", save: false } ]
    }
    function test_newVaultKeepsItsPasswordAsAnItem(data) {
        testCore.clear()
        testCore.reply("utils/generate_uuid", { uuid: "5d1b2f0e-8c41-4b7a-9e3d-6a2c0f9b8e17" })
        testCore.reply("master/create", { success: true, vault: madeVault() })
        const page = stackWith("NewVaultPage.qml", { vaultName: "Work", vaultIcon: "vault/v4" }).currentItem
        typeInto(page.passwordField, "work pw")
        keyClick(Qt.Key_Return)
        compare(page.creator.pageNumber, 1)
        const box = find(page, "saveMpBox")
        verify(box.visible)
        compare(box.text, "Save password of this vault in \"Primary\" Vault as, \"Kelvra Vault-Work\" for reference in future.")
        typeInto(page.confirmField, "work pw")
        if (data.save)
            mouseClick(box)
        compare(box.checked, data.save)
        page.confirmField.forceActiveFocus()
        keyClick(Qt.Key_Return)
        // The creation runs on a worker thread of its own.
        tryVerify(function () { return testCore.count("master/create") === 1 }, 5000)
        compare(testCore.lastData("master/create").save_mp_as_item, data.save)
        compare(testCore.lastData("master/create").vault_name, "Work")
        compare(testCore.lastSecret("master/create"), "work pw")
    }

    function test_createFailureShowsOnTheLastStep() {
        testCore.reply("master/create", { success: false, error: "", error_code: -1 })
        const page = stackWith("NewVaultPage.qml").currentItem
        typeInto(page.passwordField, "x")
        keyClick(Qt.Key_Return)
        typeInto(page.confirmField, "x")
        keyClick(Qt.Key_Return)
        tryCompare(find(page, "progressText"), "text", "There seems to be an issue in creating the vault.")
        verify(find(page, "retryButton").visible)
    }

    function test_firstSetupOffersTheNewVault() {
        const stack = stackWith("FirstSetupPage.qml")
        const setup = stack.currentItem
        compare(setup.objectName, "FirstSetupPage")
        const inner = setup.setupStack
        tryVerify(function () { return inner.currentItem.contentReady })
        const button = find(inner.currentItem, "createNewButton")
        compare(button.text, "I am a New User")
        verify(!find(inner.currentItem, "restoreRow_3").visible)
        mouseClick(button)
        tryCompare(inner, "busy", false)
        compare(inner.currentItem.objectName, "NewVaultPage")
    }

    function addVaultWithStandIns(properties) {
        const stack = stackWith("AddVault.qml", properties)
        const page = stack.currentItem
        page.networkSettingsPage = Qt.resolvedUrl("StandInNetworkSettings.qml")
        page.backupRestorePage = Qt.resolvedUrl("StandInRestorePage.qml")
        page.backupListPage = Qt.resolvedUrl("StandInBackupList.qml")
        tryVerify(function () { return page.contentReady })
        return page
    }

    // Restoring a backup file on the welcome page ends the set-up as a restore.
    function test_firstSetupEndsWithARestoredBackup() {
        const stack = stackWith("FirstSetupPage.qml")
        const setup = stack.currentItem
        const done = signalSpy.createObject(test, { target: setup, signalName: "setupDone" })
        const add = setup.setupStack.currentItem
        add.backupRestorePage = Qt.resolvedUrl("StandInRestorePage.qml")
        tryVerify(function () { return add.contentReady })
        find(add, "backupFileRow").clicked()
        tryCompare(setup.setupStack, "busy", false)
        const restore = setup.setupStack.currentItem
        compare(restore.objectName, "StandInRestorePage")
        compare(restore.vaultName, "")
        restore.restoredFromBackups(true)
        compare(done.count, 1)
        compare(done.signalArguments[0][0], true)
        compare(done.signalArguments[0][1], true)
    }

    function test_addVaultFirstStart() {
        const page = addVaultWithStandIns()
        const stack = page.StackView.view
        verify(find(page, "headerPicture").visible)
        compare(find(find(page, "restoreRow_2"), "restoreGlyph").glyph, "misc/dropbox")
        compare(find(find(page, "restoreRow_13"), "restoreGlyph").glyph, "misc/nextcloud")
        // The portable program offers no previous backups.
        verify(!find(page, "previousBackupsRow").visible)
        const footer = find(page, "networkSettingsFooter")
        compare(footer.text, "Network Settings")
        mouseClick(footer)
        tryCompare(stack, "busy", false)
        compare(stack.currentItem.objectName, "StandInNetworkSettings")
    }

    // Previous backups are offered only once there are some to restore.
    function test_previousBackupsFollowTheBackupFolder_data() {
        return [ { tag: "none yet", empty: true }, { tag: "some kept", empty: false } ]
    }
    function test_previousBackupsFollowTheBackupFolder(row) {
        cAutoBackupManager.folderEmpty = row.empty
        const page = addVaultWithStandIns()
        cAutoBackupManager.folderEmpty = true
        compare(find(page, "previousBackupsRow").enabled, !row.empty)
    }

    function test_syncChooserGlyphs() {
        const chooser = stackWith("sync/SetupSyncPage.qml", { syncHandler: syncHandlerComponent.createObject(test) }).currentItem
        compare(find(find(chooser, "syncRow_12"), "syncGlyph").glyph, "misc/onedrive")
        compare(find(find(chooser, "syncRow_8"), "syncGlyph").glyph, "misc/folder-sync")
    }

    // Escape leaves "Set up Sync" by one page, and not at all while a sign-in runs.
    function test_escapeLeavesSetUpSyncOnce() {
        const handler = syncHandlerComponent.createObject(test)
        const stack = createTemporaryObject(stackComponent, test)
        stack.push(blankComponent)
        stack.push(blankComponent)
        const chooser = stack.push(Qt.resolvedUrl(screens + "sync/SetupSyncPage.qml"), { syncHandler: handler })
        tryCompare(stack, "busy", false)
        handler.running = true
        chooser.forceActiveFocus()
        keyClick(Qt.Key_Escape)
        compare(stack.depth, 3)
        handler.running = false
        chooser.forceActiveFocus()
        keyClick(Qt.Key_Escape)
        tryCompare(stack, "busy", false)
        compare(stack.depth, 2)
    }

    function test_addVaultBackupRestores() {
        const page = addVaultWithStandIns({ vaultName: "Work" })
        const stack = page.StackView.view
        verify(!find(page, "headerPicture").visible)
        verify(!find(page, "networkSettingsFooter").visible)
        verify(!find(page, "kelvra5Row").visible)
        const created = signalSpy.createObject(test, { target: page, signalName: "vaultCreatedSucess" })
        const restored = signalSpy.createObject(test, { target: page, signalName: "restoredFromBackups" })
        page.error = "old"
        mouseClick(find(page, "backupFileRow"))
        compare(page.error, "")
        tryCompare(stack, "busy", false)
        let restore = stack.currentItem
        compare(restore.objectName, "StandInRestorePage")
        compare(restore.vaultName, "Work")
        compare(restore.backupFilePath, "")
        restore.restoredFromBackups(true)
        compare(restored.count, 1)
        restore.vaultCreated(true)
        tryCompare(stack, "busy", false)
        compare(stack.currentItem, page)
        compare(created.count, 1)
        compare(created.signalArguments[0][0], true)
        compare(created.signalArguments[0][1], true)
    }

    function test_addVaultKelvra5Folder() {
        const page = addVaultWithStandIns()
        const stack = page.StackView.view
        page.chosenFolder = testCore.makeFolder(false)
        find(page, "kelvra5Row").clicked()
        compare(find(page, "addVaultError").text,
                "No Kelvra 5 data found. Please choose the folder containing \"tarnova.db\" file.")
        compare(stack.depth, 1)
        page.chosenFolder = testCore.makeFolder(true)
        find(page, "kelvra5Row").clicked()
        compare(page.error, "")
        tryCompare(stack, "busy", false)
        const restore = stack.currentItem
        compare(restore.objectName, "StandInRestorePage")
        verify(restore.isKelvra5Restore)
        verify(restore.backupFilePath.endsWith("tarnova.db"))
    }

    function test_vaultNameField() {
        const page = stackWith("VaultNameIconPicker.qml").currentItem
        verify(/^image:\/\/customicon\/vault\/v[3-9]\.png$/.test(page.iconPath))
        compare(page.iconPath, "image://customicon/" + page.iconUUID + ".png")
        typeInto(page.nameField, "  Work")
        compare(page.nameField.text, "Work")
        page.nameField.text = ""
        typeInto(page.nameField, "x".repeat(61))
        compare(page.nameField.text.length, 60)
    }

    function test_vaultIconChoice() {
        const stack = stackWith("VaultNameIconPicker.qml")
        const page = stack.currentItem
        page.iconChooserPage = Qt.resolvedUrl("StandInIconChooser.qml")
        mouseClick(find(page, "chooseIconArea"))
        tryCompare(stack, "busy", false)
        let chooser = stack.currentItem
        compare(chooser.pageTitle, "Choose Icon")
        compare(chooser.iconType, 1)
        chooser.customIconSelected("image://customicon/customiconpath_/icons/c.png", "c1")
        tryCompare(stack, "busy", false)
        compare(stack.currentItem, page)
        compare(page.iconUUID, "c1")
        compare(page.iconPath, "image://customicon/customiconpath_/icons/c.png")
        // Deleting the custom icon in use falls back to a built-in one.
        page.chooseIcon()
        tryCompare(stack, "busy", false)
        chooser = stack.currentItem
        chooser.customIconDeleted("c1")
        verify(/^vault\/v[3-9]$/.test(page.iconUUID))
        compare(page.iconPath, "image://customicon/" + page.iconUUID + ".png")
        chooser.iconIndexSelected("image://customicon/vault/v4.png", "vault/v4")
        tryCompare(stack, "busy", false)
        compare(page.iconUUID, "vault/v4")
    }

    Component {
        id: dismissStackComponent
        StackView {
            width: 800
            height: 600
            property bool dismissable: true
            function disableDismissActions() { dismissable = false }
            function enableDismissActions() { dismissable = true }
        }
    }

    function test_restoreHoldsTheHostOpenWhileRunning() {
        testCore.clear()
        const stack = createTemporaryObject(dismissStackComponent, test)
        stack.push(Qt.resolvedUrl(screens + "RestoreCloud.qml"), { remoteID: 9, newVaultName: "WebDAV" })
        const restore = stack.get(0)
        tryCompare(stack, "depth", 2)
        restore.restoreHandler.running = true
        verify(!stack.dismissable)
        restore.restoreHandler.running = false
        verify(stack.dismissable)
    }

    // From the confirmation step on, a click outside the new vault's host does not close it; Back
    // to the password step frees it again.
    function test_newVaultHoldsTheHostOpenFromTheConfirmation() {
        testCore.clear()
        const stack = createTemporaryObject(dismissStackComponent, test)
        const page = stack.push(Qt.resolvedUrl(screens + "NewVaultPage.qml"), { vaultName: "Work" })
        tryCompare(stack, "busy", false)
        verify(stack.dismissable)
        typeInto(page.passwordField, "work pw")
        keyClick(Qt.Key_Return)
        compare(page.creator.pageNumber, 1)
        verify(!stack.dismissable)
        page.backPressed()
        compare(page.creator.pageNumber, 0)
        verify(stack.dismissable)
    }

    // While a sign-in runs, a click outside the host of the service chooser does not close it.
    function test_setUpSyncHoldsTheHostOpenWhileRunning() {
        const handler = syncHandlerComponent.createObject(test)
        const stack = createTemporaryObject(dismissStackComponent, test)
        stack.push(Qt.resolvedUrl(screens + "sync/SetupSyncPage.qml"), { syncHandler: handler })
        tryCompare(stack, "busy", false)
        handler.running = true
        verify(!stack.dismissable)
        handler.running = false
        verify(stack.dismissable)
        handler.destroy()
    }

    // The downloaded vault's password is asked on the unlock screens' prompt; its answer
    // finishes the restore and leaves the restore page in place.
    function test_restorePromptAnswer() {
        testCore.clear()
        const stack = stackWith("RestoreCloud.qml", { remoteID: 2, newVaultName: "Dropbox" })
        const restore = stack.currentItem
        const prompt = Qt.createComponent(restore.restorePromptPage)
        verify(prompt.errorString().indexOf("No such file") < 0, prompt.errorString())
        restore.restorePromptPage = Qt.resolvedUrl("StandInRestorePrompt.qml")
        const finished = signalSpy.createObject(test, { target: restore.restoreHandler, signalName: "restoreFinished" })
        testCore.inject("restore_db_downloaded", "cloud", { have_keyfile: 1, vault_name: "Primary" }, "primary")
        tryCompare(stack, "busy", false)
        let shown = stack.currentItem
        compare(shown.objectName, "StandInRestorePrompt")
        compare(shown.vaultName, "Primary")
        verify(shown.isKeyFileRequired)
        compare(shown.cloudName, "Dropbox")
        compare(shown.restoreDirectoryPath, restore.restoreHandler.restoreDirPath)
        // The browser sign-in and the download may still be left.
        restore.restoreHandler.running = true
        verify(restore.showBack)
        // Refused: the prompt goes, nothing is finished.
        shown.answer(false, {})
        tryCompare(stack, "busy", false)
        tryCompare(stack, "currentItem", restore)
        compare(finished.count, 0)
        testCore.inject("restore_db_downloaded", "cloud", { have_keyfile: 0, vault_name: "Primary" }, "primary")
        tryCompare(stack, "busy", false)
        shown = stack.currentItem
        compare(shown.objectName, "StandInRestorePrompt")
        verify(restore.showBack)
        shown.answer(true, { vault_uuid: "primary", attachments: [] })
        tryCompare(stack, "busy", false)
        tryCompare(stack, "currentItem", restore)
        compare(finished.count, 1)
        verify(!restore.showBack)
        compare(restore.restoreHandler.currentStatus, "Your data has been restored successfully.")
    }

    // A further vault keeps the name given before the restore, not the one the data carries.
    function test_restorePromptTakesTheChosenName() {
        testCore.clear()
        const stack = stackWith("RestoreCloud.qml", { remoteID: 2, newVaultName: "Dropbox", chosenName: "Work" })
        const restore = stack.currentItem
        restore.restorePromptPage = Qt.resolvedUrl("StandInRestorePrompt.qml")
        testCore.inject("restore_db_downloaded", "cloud", { have_keyfile: 0, vault_name: "Primary" }, "primary")
        tryCompare(stack, "busy", false)
        const shown = stack.currentItem
        compare(shown.objectName, "StandInRestorePrompt")
        compare(shown.vaultName, "Work")
        shown.answer(false, {})
        tryCompare(stack, "currentItem", restore)
    }

    function test_doneFetchesTheAttachmentsWhenSyncWillNot_data() {
        return [ { tag: "sync on", sync: true }, { tag: "sync off", sync: false } ]
    }

    // The page promises the attachments in the background: sync fetches them, or else the restore.
    function test_doneFetchesTheAttachmentsWhenSyncWillNot(data) {
        testCore.clear()
        const stack = stackWith("RestoreCloud.qml", { remoteID: 2, newVaultName: "Dropbox" })
        const restore = stack.currentItem
        restore.restoreHandler.handleAuthResult({ vault_uuid: "primary", path: "/data/Vaults/primary/",
                                                  attachments: [ "0b7a1f32-9c1e-4c55-8a4e-1f2d3c4b5a61" ] })
        compare(restore.restoreHandler.currentStatus, "Your data has been restored successfully and the attachments will automatically download in the background.")
        const syncSwitch = find(restore, "syncSwitch")
        tryCompare(syncSwitch, "visible", true)
        waitForRendering(restore)
        if (!data.sync)
            mouseClick(syncSwitch)
        compare(syncSwitch.checked, data.sync)
        mouseClick(find(restore, "doneButton"))
        compare(testCore.count("sync/enable_sync"), data.sync ? 1 : 0)
        compare(testCore.count("restore/fetch_attachments"), data.sync ? 0 : 1)
        if (!data.sync) {
            compare(testCore.lastData("restore/fetch_attachments").attachments, [ "0b7a1f32-9c1e-4c55-8a4e-1f2d3c4b5a61" ])
            compare(testCore.lastData("restore/fetch_attachments").path, "/data/Vaults/primary/")
        }
    }

    function test_restoreOffersFormerGenerationData_data() {
        return [
            { tag: "Dropbox", remote: 2, text: "Choose this option, if you were using Kelvra 5 and want to restore that data from \"Dropbox\".", button: "Restore", link: false },
            { tag: "OneDrive", remote: 12, text: "If you have synced your data with OneDrive before Kelvra version 6.4. Choose this option to restore the data.", button: "Restore", link: true },
            { tag: "Google Drive", remote: 4, text: "How can I restore my Kelvra 5 data?", button: "Learn more", link: false }
        ]
    }

    function test_restoreOffersFormerGenerationData(data) {
        testCore.clear()
        const stack = stackWith("RestoreCloud.qml", { remoteID: data.remote, newVaultName: data.tag })
        const restore = stack.currentItem
        restore.restoreHandler.noDbError = true
        compare(find(restore, "formerGenerationText").text, data.text)
        compare(find(restore, "formerGenerationButton").text, data.button)
        compare(find(restore, "oneDriveLearnMore").visible, data.link)
    }

    function test_webdavConnectNeedsThePassword() {
        const handler = syncHandlerComponent.createObject(test)
        const page = stackWith("sync/WebdavSetupPage.qml", { syncHandler: handler }).currentItem
        const connect = find(page, "connectButton")
        typeInto(find(page, "urlField"), "http://127.0.0.1:1/")
        typeInto(find(page, "usernameField"), "u")
        verify(!connect.enabled)
        typeInto(find(page, "passwordField"), "p")
        tryCompare(connect, "enabled", true)
        testCore.clear()
        mouseClick(connect)
        compare(testCore.count("common/get_user_info"), 1)
        verify(handler.running)
        verify(!connect.visible)
        handler.destroy()
    }

    // Beside the box that bypasses the certificate check: the fingerprint of the certificate the
    // server shows, only while the box is checked; an address without TLS has none to trust.
    function test_bypassShowsTheCertificateToTrust_data() {
        return [{ tag: "WebDAV", file: "sync/WebdavSetupPage.qml" },
                { tag: "Nextcloud", file: "sync/NextCloudSetUpPage.qml" }]
    }
    function test_bypassShowsTheCertificateToTrust(data) {
        const host = testCore.tlsHost()
        verify(host.fingerprint !== undefined && host.fingerprint.length === 95, JSON.stringify(host))
        const handler = syncHandlerComponent.createObject(test)
        const page = stackWith(data.file, { syncHandler: handler }).currentItem
        const note = find(page, "certificateNote")
        const bypass = find(page, "bypassCheck")
        find(page, "urlField").text = host.address
        verify(!note.visible)
        mouseClick(bypass)
        verify(bypass.checked)
        verify(note.visible)
        tryCompare(note, "fingerprint", host.fingerprint, 15000)
        verify(note.keyPin.indexOf("sha256//") === 0, note.keyPin)
        compare(note.text, "Certificate SHA-256: " + host.fingerprint + "\nPublic key SHA-256: "
                + note.keyPin.substring(8))
        find(page, "urlField").text = "http://127.0.0.1:1/"
        tryCompare(note, "text", "The server showed no certificate to trust.", 15000)
        compare(note.keyPin, "")
        mouseClick(bypass)
        verify(!note.visible)
        handler.destroy()
    }

    // Without the chain check Connect waits for the server's key, and the sign-in carries it.
    function test_bypassConnectsOnlyWithTheKeyShown_data() {
        return [{ tag: "WebDAV", file: "sync/WebdavSetupPage.qml", command: "common/get_user_info" },
                { tag: "Nextcloud", file: "sync/NextCloudSetUpPage.qml", command: "sync/poll_auth_details" }]
    }
    function test_bypassConnectsOnlyWithTheKeyShown(data) {
        const host = testCore.tlsHost()
        const handler = syncHandlerComponent.createObject(test)
        const page = stackWith(data.file, { syncHandler: handler }).currentItem
        const note = find(page, "certificateNote")
        const connect = find(page, "connectButton")
        if (data.tag === "WebDAV") {
            typeInto(find(page, "usernameField"), "u")
            typeInto(find(page, "passwordField"), "p")
        }
        find(page, "urlField").text = "http://127.0.0.1:1/"
        mouseClick(find(page, "bypassCheck"))
        tryCompare(note, "text", "The server showed no certificate to trust.", 15000)
        verify(!connect.enabled)
        find(page, "urlField").text = host.address
        tryCompare(connect, "enabled", true, 15000)
        verify(note.keyPin !== "")
        testCore.clear()
        mouseClick(connect)
        // The Nextcloud poll runs on a thread of its own.
        tryVerify(function() { return testCore.count(data.command) === 1 }, 5000)
        const sent = testCore.lastData(data.command)
        const request = data.tag === "WebDAV" ? JSON.parse(sent.webdav_json) : sent
        compare(request.bypass_SSL_cert, true)
        compare(request.wifisync_pin, note.keyPin)
        if (handler.running)
            handler.disableNextCloudSync()
        handler.destroy()
    }

    // The Nextcloud form shows its controller's error text; Back leaves an idle form without
    // stopping anything, Cancel stops the sign-in under way.
    function test_nextcloudErrorLineAndLeaving() {
        testCore.clear()
        const handler = syncHandlerComponent.createObject(test)
        const stack = createTemporaryObject(stackComponent, test)
        stack.push(blankComponent)
        const page = stack.push(Qt.resolvedUrl(screens + "sync/NextCloudSetUpPage.qml"), { syncHandler: handler })
        const line = find(page, "errorLine")
        handler.setErrorText("Error while enabling sync.")
        compare(line.text, "Error while enabling sync.")
        verify(line.visible)
        handler.nextCloudPollingCompleted()
        compare(handler.errorText, "Could not connect to specified Nextcloud server. Please login and allow access to Kelvra.")
        compare(line.text, handler.errorText)
        page.backPressed()
        tryCompare(stack, "depth", 1)
        compare(testCore.count("sync/stop_polling"), 0)
        compare(handler.errorText, "")

        const again = stackWith("sync/NextCloudSetUpPage.qml", { syncHandler: handler })
        const form = again.currentItem
        find(form, "urlField").text = "https://127.0.0.1:1/"
        mouseClick(find(form, "connectButton"))
        verify(handler.running)
        compare(find(form, "errorLine").text, "")
        form.cancel()
        compare(testCore.count("sync/stop_polling"), 1)
        verify(!handler.running)
        handler.destroy()
    }

    Component { id: syncHandlerComponent; SyncHandler {} }
    Component { id: blankComponent; Item {} }

    Component {
        id: layoutComponent
        Item {
            width: 600
            height: 500
            property alias layout: layout
            Loader {
                id: layout
                width: parent.width
                source: Qt.resolvedUrl(test.screens + "sync/SyncLayout.qml")
                onLoaded: item.vaultUUID = "primary"
            }
        }
    }

    function test_syncSectionRemedies_data() {
        return [
            { tag: "sync off", status: { success: true, sync_enabled: 0, running: false },
              shown: ["setupSyncButton"], hidden: ["syncNowButton", "resolveButton"] },
            { tag: "resolvable", status: syncing({ sync_enabled: 9, isError: true,
                                           sync_error_info: JSON.stringify({ sync_error_code_new: 902985 }) }),
              shown: ["resolveButton", "disconnectButton"], hidden: ["syncNowButton", "setupSyncButton", "helpButton"] },
            { tag: "session expired", status: syncing({ sync_enabled: 12, isError: true,
                                                sync_error_info: JSON.stringify({ sync_error_code_new: 1204401 }) }),
              shown: ["reauthenticateButton"], hidden: ["syncNowButton", "helpButton", "resolveButton"] },
            { tag: "other error", status: syncing({ sync_enabled: 2, isError: true,
                                            sync_error_info: JSON.stringify({ sync_error_code_new: 207028 }) }),
              shown: ["syncNowButton", "helpButton"], hidden: ["resolveButton", "reauthenticateButton"] }
        ]
    }

    function test_syncSectionRemedies(data) {
        testCore.reply("sync/get_sync", data.status)
        const holder = createTemporaryObject(layoutComponent, test)
        tryCompare(holder.layout, "status", Loader.Ready)
        const section = holder.layout.item
        for (let i = 0; i < data.shown.length; ++i)
            verify(find(section, data.shown[i]).visible, data.shown[i] + " shown")
        for (let j = 0; j < data.hidden.length; ++j)
            verify(!find(section, data.hidden[j]).visible, data.hidden[j] + " hidden")
    }

    // The help pages open on the desktop; one that no web browser opens is told: the former
    // generation's restore help once no data of this one is found, and a sync error's help.
    function restoreHelp() {
        const restore = stackWith("RestoreCloud.qml", { remoteID: 4, newVaultName: "Google Drive" }).currentItem
        testCore.inject("restore_db_download_fail", "cloud", { error: "", error_code: 404 }, "primary")
        return { button: find(restore, "formerGenerationButton"), url: cVersionInfo.getVersion5RestoreUrl(4) }
    }
    function syncErrorHelp() {
        testCore.reply("sync/get_sync", syncing({ sync_enabled: 2, isError: true,
                                          sync_error_info: JSON.stringify({ sync_error_code_new: 207028 }) }))
        const holder = createTemporaryObject(layoutComponent, test)
        tryCompare(holder.layout, "status", Loader.Ready)
        return { button: find(holder.layout.item, "helpButton"), url: Links.syncErrorHelp }
    }
    function test_helpThatDidNotOpenIsTold_data() {
        return [
            { tag: "restore help opened", reach: restoreHelp, opens: true },
            { tag: "restore help, no browser", reach: restoreHelp, opens: false },
            { tag: "sync error help opened", reach: syncErrorHelp, opens: true },
            { tag: "sync error help, no browser", reach: syncErrorHelp, opens: false }
        ]
    }
    function test_helpThatDidNotOpenIsTold(data) {
        testCore.clear()
        const help = data.reach()
        tryCompare(help.button, "visible", true)
        const told = []
        const tell = function (url) { told.push(url) }
        LinkText.setUnopenedHandler(tell)
        gUtilityWorker.opens = data.opens
        mouseClick(help.button)
        gUtilityWorker.opens = false
        LinkText.clearUnopenedHandler(tell)
        compare(told, data.opens ? [] : [help.url])
    }

    function test_resolveAsksTheQuestion() {
        testCore.reply("sync/get_sync", syncing({ sync_enabled: 9, isError: true,
                                          sync_error_info: JSON.stringify({ sync_error_code_new: 902985 }) }))
        const stack = createTemporaryObject(stackComponent, test)
        const holder = createTemporaryObject(layoutComponent, test)
        tryCompare(holder.layout, "status", Loader.Ready)
        const section = holder.layout.item
        section.pageStack = stack
        stack.push(Qt.createQmlObject("import QtQuick 2.9; Item {}", test))
        mouseClick(find(section, "resolveButton"))
        tryCompare(stack, "busy", false)
        compare(stack.currentItem.objectName, "SyncMessagePage")
        compare(find(stack.currentItem, "messageBody").text,
                "It seems you purposely deleted data from Webdav. Continuing sync will upload data from this device to cloud.")
    }

    function scriptVaults() {
        testCore.reply("master/get_all_vaults", { success: true, vaults: [
            vaultRow({ vault_uuid: "primary", vault_name: "Primary" }), vaultRow({ vault_uuid: "v2", vault_name: "Work" }) ] })
    }

    function test_mergeQuestionNamesVaultThenCloud_data() {
        return [
            { tag: "primary", vault: "primary",
              text: "It seems you are trying to sync two different databases. After syncing your data will be merged with data on Dropbox." },
            { tag: "secondary", vault: "v2",
              text: "It seems you are trying to sync two different databases. After syncing your data of \"Work\" vault will be merged with data on Dropbox." }
        ]
    }

    function test_mergeQuestionNamesVaultThenCloud(data) {
        scriptVaults()
        const page = stackWith("sync/SyncDifferDBFoundPage.qml", { _cloudname: "Dropbox", vaultUUID: data.vault,
            _differJsonString: JSON.stringify({ local_meta: { vault_items_count: 3, vault_att_count: 1 },
                                                cloud_meta: { vault_items_count: 5, vault_att_count: 0 } }) }).currentItem
        compare(find(page, "differText").text, data.text)
    }

    function test_deletedCloudDataOfSecondaryVault() {
        scriptVaults()
        testCore.reply("sync/get_sync", syncing({ sync_enabled: 9, isError: true,
                                          sync_error_info: JSON.stringify({ sync_error_code_new: 902985 }) }))
        const stack = createTemporaryObject(stackComponent, test)
        const holder = createTemporaryObject(layoutComponent, test)
        tryCompare(holder.layout, "status", Loader.Ready)
        const section = holder.layout.item
        section.vaultUUID = "v2"
        section.pageStack = stack
        stack.push(Qt.createQmlObject("import QtQuick 2.9; Item {}", test))
        mouseClick(find(section, "resolveButton"))
        tryCompare(stack, "busy", false)
        compare(find(stack.currentItem, "messageBody").text,
                "It seems you purposely deleted data from Webdav. Continuing sync will upload data of \"Work\" vault to cloud.")
    }

    // The prompt for the remote copy's password, the real page: it alone leaves the stack, after
    // its result as on Back, so the pages under it (the vault page and what opened it) stay.
    function test_passwordMismatchAsksForTheOtherPassword_data() {
        return [
            { tag: "accepted, then Done", accept: true, enter: false },
            { tag: "accepted, then Enter", accept: true, enter: true },
            { tag: "Back", accept: false }
        ]
    }
    function test_passwordMismatchAsksForTheOtherPassword(data) {
        testCore.reply("sync/get_sync", syncing({ sync_enabled: 9, isError: false }))
        testCore.reply("master/validate_master_password", { success: true })
        const stack = createTemporaryObject(stackComponent, test)
        const holder = createTemporaryObject(layoutComponent, test)
        tryCompare(holder.layout, "status", Loader.Ready)
        const section = holder.layout.item
        compare(find(section, "serviceIcon").iconText, "misc/webdav")
        section.pageStack = stack
        stack.z = 1 // over the section, as the page stack is over the vault page
        stack.push(blankComponent)
        const vaultPage = stack.push(blankComponent)
        tryCompare(stack, "busy", false)
        section.setupSyncHandler.passwordMismatchErrorOccured(false, false, true)
        tryCompare(stack, "busy", false)
        const prompt = stack.currentItem
        compare(prompt.objectName, "passwordMismatchPage")
        compare(stack.depth, 3)
        compare(prompt.vaultUUID, "primary")
        compare(prompt.cloudDisplayText, section.setupSyncHandler.cloudDisplayName)
        verify(!prompt.isKeyFileRequired)
        verify(!prompt.isLocalLatestPassword)
        verify(prompt.isFirstSync)
        tryVerify(function () { return !prompt.freshActivation }, 2000, "prompt shown")
        if (data.accept) {
            typeInto(prompt.layout.secureField, "remote pw")
            keyClick(Qt.Key_Return)
            compare(testCore.lastSecret("master/validate_master_password"), "remote pw")
            compare(testCore.lastData("master/validate_master_password").vault_uuid, "primary")
            const done = find(prompt, "mismatchDone")
            tryCompare(done, "visible", true)
            if (data.enter)
                keyClick(Qt.Key_Return)
            else
                mouseClick(done)
        } else {
            mouseClick(find(find(prompt, "titlebar"), "backButton"))
        }
        tryCompare(stack, "busy", false)
        compare(stack.depth, 2)
        compare(stack.currentItem, vaultPage)
    }

    // Back and Escape on the progress step leave the page where it is, also with a way back.
    function test_progressStepIgnoresBack() {
        testCore.reply("master/create", { success: false, error: "", error_code: -1 })
        const stack = createTemporaryObject(stackComponent, test)
        stack.push(blankComponent)
        const page = stack.push(Qt.resolvedUrl(screens + "NewVaultPage.qml"))
        tryCompare(stack, "busy", false)
        typeInto(page.passwordField, "x")
        keyClick(Qt.Key_Return)
        typeInto(page.confirmField, "x")
        keyClick(Qt.Key_Return)
        compare(page.creator.pageNumber, 2)
        tryCompare(find(page, "retryButton"), "visible", true)
        const back = find(page, "backButton")
        verify(back.visible)
        mouseClick(back)
        page.forceActiveFocus()
        keyClick(Qt.Key_Escape)
        compare(page.creator.pageNumber, 2)
        compare(stack.depth, 2)
        compare(stack.currentItem, page)
    }

    // The end of the Nextcloud login flow reaches the form through its controller: a grant hands
    // the account on without its password and leaves the form; a refusal and polls that ran out
    // show their texts and offer Connect again.
    function test_nextcloudPollEndings_data() {
        return [
            { tag: "granted", name: "nextcloud_auth_rcvd", secure: true,
              data: { result: true, cloud: "Nextcloud", cloud_id: 13,
                      auth_info: { url: "https://cloud.example/remote.php/dav/files/alice/", username: "alice",
                                   password: "app-password", type: "", bypass_SSL_cert: false },
                      user_info: { name: "", email: "", url: "", user_id: "" } },
              error: "" },
            { tag: "wrong address", name: "nextcloud_auth", secure: true,
              data: { result: false, cloud: "Nextcloud", cloud_id: 13, error_code: -969, sync_error_code_new: 1303969 },
              error: "Could not connect to specified Nextcloud server. Please check your URL." },
            { tag: "polls ran out", name: "nextcloud_auth_done", secure: false, data: { triesLeft: 0 },
              error: "Could not connect to specified Nextcloud server. Please login and allow access to Kelvra." }
        ]
    }
    function test_nextcloudPollEndings(data) {
        testCore.clear()
        const handler = syncHandlerComponent.createObject(test)
        const stack = createTemporaryObject(stackComponent, test)
        stack.push(blankComponent)
        const form = stack.push(Qt.resolvedUrl(screens + "sync/NextCloudSetUpPage.qml"), { syncHandler: handler })
        tryCompare(stack, "busy", false)
        const results = signalSpy.createObject(test, { target: form, signalName: "userInfoResult" })
        find(form, "urlField").text = "https://cloud.example/"
        mouseClick(find(form, "connectButton"))
        verify(handler.running)
        tryVerify(function () { return testCore.count("sync/poll_auth_details") === 1 }, 20000)
        if (data.secure)
            testCore.injectSecure(data.name, "sync", data.data, "primary")
        else
            testCore.inject(data.name, "sync", data.data, "primary")
        if (data.error === "") {
            compare(results.count, 1)
            const shown = results.signalArguments[0][0]
            compare(JSON.parse(shown).auth_info.username, "alice")
            verify(shown.indexOf("app-password") < 0, shown)
            tryCompare(stack, "depth", 1)
        } else {
            compare(results.count, 0)
            verify(!handler.running)
            compare(find(form, "errorLine").text, data.error)
            verify(find(form, "connectButton").visible)
            compare(stack.currentItem, form)
        }
        handler.destroy()
    }

    // Disconnect with the cloud copy deleted: the question's switch sends the deletion instead of
    // a plain disconnect, and the section offers the set-up again once the core has deleted it.
    function test_disconnectDeletesTheCloudCopy() {
        testCore.clear()
        testCore.reply("sync/get_sync", syncing({ sync_enabled: 9, isError: false }))
        testCore.reply("sync/clear_data_from_cloud", { success: true })
        const stack = createTemporaryObject(stackComponent, test)
        const holder = createTemporaryObject(layoutComponent, test)
        tryCompare(holder.layout, "status", Loader.Ready)
        const section = holder.layout.item
        section.pageStack = stack
        stack.push(blankComponent)
        tryCompare(find(section, "disconnectButton"), "visible", true)
        mouseClick(find(section, "disconnectButton"))
        tryCompare(stack, "busy", false)
        const question = stack.currentItem
        compare(question.objectName, "SyncDisconnectPage")
        const deleting = find(question, "deleteSwitch")
        mouseClick(deleting)
        verify(deleting.checked)
        testCore.reply("sync/get_sync", { success: true, sync_enabled: 0, running: false })
        mouseClick(find(question, "disconnectButton"))
        tryCompare(stack, "depth", 1)
        tryVerify(function () { return testCore.count("sync/clear_data_from_cloud") === 1 }, 5000)
        compare(testCore.lastData("sync/clear_data_from_cloud").vault_uuid, "primary")
        compare(testCore.count("sync/disable_sync"), 0)
        tryCompare(find(section, "setupSyncButton"), "visible", true, 5000)
        verify(!find(section, "disconnectButton").visible)
    }

    // A deletion the core refuses: the progress ends, the failure shows in the error block and
    // the disconnect is offered again.
    function test_failedDeletionLeavesTheSectionUsable() {
        testCore.clear()
        testCore.reply("sync/get_sync", syncing({ sync_enabled: 9, isError: false }))
        testCore.reply("sync/clear_data_from_cloud", { success: false, error: "", error_code: -1 })
        const stack = createTemporaryObject(stackComponent, test)
        const holder = createTemporaryObject(layoutComponent, test)
        tryCompare(holder.layout, "status", Loader.Ready)
        const section = holder.layout.item
        section.pageStack = stack
        stack.push(blankComponent)
        tryCompare(find(section, "disconnectButton"), "visible", true)
        mouseClick(find(section, "disconnectButton"))
        tryCompare(stack, "busy", false)
        const question = stack.currentItem
        mouseClick(find(question, "deleteSwitch"))
        mouseClick(find(question, "disconnectButton"))
        tryVerify(function () { return testCore.count("sync/clear_data_from_cloud") === 1 }, 5000)
        tryCompare(section, "isDeletingDataFromCloud", false, 5000)
        verify(!find(section, "progressText").visible)
        verify(find(section, "errorText").visible)
        compare(find(section, "errorText").text, "Please check your internet connection or try again later.")
        compare(find(section, "errorTitle").text, "Sync Error")
        verify(find(section, "disconnectButton").visible)
        verify(!find(section, "setupSyncButton").visible)
    }

    // The slides go on by themselves until the user swipes them.
    Component {
        id: slidesComponent
        Loader { width: 400; height: 500; source: Qt.resolvedUrl(test.screens + "WelcomeSlideShow.qml") }
    }
    function test_welcomeSlidesStopAfterASwipe() {
        const holder = createTemporaryObject(slidesComponent, test)
        tryCompare(holder, "status", Loader.Ready)
        const slides = holder.item
        const view = slides.view
        // The ticks are given by hand.
        slides.timer.stop()
        slides.timer.triggered()
        compare(view.currentIndex, 1)
        slides.timer.triggered()
        compare(view.currentIndex, 2)
        // The slide has arrived before the hand moves it on.
        tryCompare(view.contentItem, "contentX", 2 * view.width)
        // A swipe to the left, in small steps as a hand makes it.
        const y = view.height / 2
        mousePress(view, view.width * 0.8, y)
        for (let step = 1; step <= 10; ++step)
            mouseMove(view, view.width * (0.8 - 0.06 * step), y, 10)
        mouseRelease(view, view.width * 0.2, y)
        tryCompare(view, "currentIndex", 3)
        slides.timer.start()
        slides.timer.triggered()
        verify(!slides.timer.running)
        compare(view.currentIndex, 3)
    }

    // The quick set-up's biometric row follows what the device offers.
    function test_quickSetupBiometricRow_data() {
        return [
            { tag: "offered", info: { name: "Fingerprint", description: "Sign in with <b>a finger</b>." },
              available: true, shown: true, description: "Sign in with &lt;b&gt;a finger&lt;/b&gt;." },
            { tag: "not on this device", info: { name: "Fingerprint", description: "d" }, available: false,
              shown: true, description: "Fingerprint isn't enabled on this device. " },
            { tag: "none", info: {}, available: false, shown: false, description: "" }
        ]
    }
    function test_quickSetupBiometricRow(data) {
        cLoginAuthManager.biometericInfo = data.info
        cLoginAuthManager.available = data.available
        const page = stackWith("QuickSetup.qml").currentItem
        const row = find(page, "biometricSwitch")
        compare(row.visible, data.shown)
        if (!data.shown)
            return
        compare(row.text, "Fingerprint")
        compare(row.enabled, data.available)
        const text = find(page, "biometricDescription").text
        if (data.available) {
            compare(text, data.description)
        } else {
            compare(text.indexOf(data.description), 0, text)
            verify(text.indexOf("Learn more") > 0, text)
        }
    }

    // Switching biometrics on is refused while the quick PIN is on; off is always taken.
    function test_quickSetupBiometricSwitch_data() {
        return [ { tag: "on without a quick PIN", pin: false, from: false, to: true },
                 { tag: "on with a quick PIN", pin: true, from: false, to: false },
                 { tag: "off with a quick PIN", pin: true, from: true, to: false } ]
    }
    function test_quickSetupBiometricSwitch(data) {
        cLoginAuthManager.biometericInfo = { name: "Fingerprint", description: "d" }
        cLoginAuthManager.available = true
        cSecurePreferences.quickPinEnable = data.pin
        cSecurePreferences.biometricEnable = data.from
        const page = stackWith("QuickSetup.qml").currentItem
        const row = find(page, "biometricSwitch")
        compare(row.checked, data.from)
        mouseClick(row)
        compare(row.checked, data.to)
        compare(cSecurePreferences.biometricEnable, data.to)
        // Still bound to the setting after a refusal.
        cSecurePreferences.biometricEnable = !data.to
        compare(row.checked, !data.to)
        cSecurePreferences.biometricEnable = false
    }

    // The browser extension row switches its setting and opens the install page, or tells one
    // that no web browser opens; the done button adds the sample items when asked, never after a
    // restore, and goes back.
    function test_quickSetupExtensionRow_data() {
        return [ { tag: "install page opened", opens: true }, { tag: "install page, no browser", opens: false } ]
    }
    function test_quickSetupExtensionRow(data) {
        cPreferences.enableBrowserExtension = false
        const opened = cPreferences.installPagesOpened
        const page = stackWith("QuickSetup.qml").currentItem
        mouseClick(find(page, "browserExtensionSwitch"))
        verify(cPreferences.enableBrowserExtension)
        const told = []
        const tell = function () { told.push("told") }
        LinkText.setUnopenedHandler(tell)
        cPreferences.installPageOpens = data.opens
        mouseClick(find(page, "installExtensionButton"))
        cPreferences.installPageOpens = true
        LinkText.clearUnopenedHandler(tell)
        compare(cPreferences.installPagesOpened, opened + (data.opens ? 1 : 0))
        compare(told.length, data.opens ? 0 : 1)
        cPreferences.enableBrowserExtension = false
    }
    function test_quickSetupSampleItems_data() {
        return [ { tag: "new vault, samples on", restored: false, on: true, added: 1 },
                 { tag: "new vault, samples off", restored: false, on: false, added: 0 },
                 { tag: "restored", restored: true, on: true, added: 0 } ]
    }
    function test_quickSetupSampleItems(data) {
        const before = gVaultModel.sampleDataAdded
        const page = stackWith("QuickSetup.qml", { isRestored: data.restored }).currentItem
        const samples = find(page, "sampleItemsSwitch")
        compare(samples.visible, !data.restored)
        if (data.on && samples.visible)
            mouseClick(samples)
        else if (data.on)
            samples.checked = true
        const back = signalSpy.createObject(test, { target: page, signalName: "backPressed" })
        mouseClick(find(page, "quickSetupDone"))
        compare(gVaultModel.sampleDataAdded - before, data.added)
        compare(back.count, 1)
        verify(!find(page, "sampleItemsError").visible)
    }
    // A refused import is told and the page stays with the switch still on; with the switch off,
    // Done goes on without the samples.
    function test_quickSetupSampleItemsRefused() {
        const before = gVaultModel.sampleDataAdded
        const page = stackWith("QuickSetup.qml").currentItem
        const samples = find(page, "sampleItemsSwitch")
        const error = find(page, "sampleItemsError")
        const back = signalSpy.createObject(test, { target: page, signalName: "backPressed" })
        mouseClick(samples)
        gVaultModel.sampleDataTaken = false
        mouseClick(find(page, "quickSetupDone"))
        gVaultModel.sampleDataTaken = true
        compare(back.count, 0)
        verify(error.visible)
        compare(error.text, "The sample items could not be added.")
        verify(samples.checked)
        mouseClick(samples)
        mouseClick(find(page, "quickSetupDone"))
        compare(back.count, 1)
        verify(!error.visible)
        compare(gVaultModel.sampleDataAdded, before)
    }

    Component { id: signalSpy; SignalSpy {} }
}
