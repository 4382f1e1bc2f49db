import QtQuick 2.9
import QtQuick.Controls 2.3
import QtTest 1.2
import Kelvra 1.0
import "qrc:/qml/components/vaults"
import "../../../../qml/tests"

// The vault list, a vault's settings page and its removal, key-file and
// picker elements over the real vault model and the scripted core.
Item {
    id: window

    // The main stack's root and page stack, which the screens' tool buttons reach.
    StandInRootItem { id: gRootItem }
    readonly property StackView gPageStack: gRootItem.gPageStack
    width: 600
    height: 800

    readonly property string work: "11111111-1111-4111-8111-111111111111"
    readonly property string standIn: Qt.resolvedUrl("StandInPage.qml")

    StackView {
        id: stack
        anchors.fill: parent
    }

    Component {
        id: pickerComponent
        Item {
            property alias picker: picker
            property var chosen: []
            width: 300
            height: 60
            VaultPicker {
                id: picker
                model: gVaultModel
                onVaultUUIDSelected: chosen.push(vaultUUID)
            }
        }
    }

    TestCase {
        id: test
        name: "VaultScreens"
        when: windowShown

        function findNamed(item, name) {
            if (!item)
                return null
            if (item.objectName === name)
                return item
            const children = item.children || []
            for (let i = 0; i < children.length; ++i) {
                const found = findNamed(children[i], name)
                if (found)
                    return found
            }
            if (item.contentItem && item.contentItem !== item) {
                const inContent = findNamed(item.contentItem, name)
                if (inContent)
                    return inContent
            }
            return null
        }

        function init() {
            harness.clearCommands()
            cPreferences.alwaysSaveToVault = ""
            stack.clear(StackView.Immediate)
        }

        function openList() {
            const page = stack.push("qrc:/qml/components/vaults/VaultListPage.qml",
                                    { vaultNamePage: standIn, addVaultPage: standIn }, StackView.Immediate)
            tryVerify(function () { return findNamed(page.list.contentItem, "vaultRow_1") !== null }, 3000)
            return page
        }

        function openVault(uuid, extra) {
            const properties = { vaultUUID: uuid, authorizePage: standIn, changePasswordPage: standIn,
                                 iconChooserPage: standIn }
            for (const key in extra)
                properties[key] = extra[key]
            const page = stack.push("qrc:/qml/components/vaults/VaultPage.qml", properties, StackView.Immediate)
            verify(page !== null)
            return page
        }

        function menuIds(page) { return page.menuEntries.map(function (e) { return e.id }) }

        function authorize(page, identifier) {
            page.menuChosen(identifier)
            tryCompare(stack, "busy", false)
            const prompt = stack.currentItem
            compare(prompt.objectName, "StandInPage")
            compare(prompt.identifier, identifier)
            prompt.result(true, identifier)
            tryCompare(stack, "busy", false)
            return stack.currentItem
        }

        function test_a_theListShowsEachVaultAndTheDefaultVaultChoice() {
            const page = openList()
            compare(page.list.count, 2)
            compare(page.list.currentIndex, -1)
            const picker = findNamed(page.list.headerItem, "defaultVaultPicker")
            verify(picker !== null)
            compare(picker.currentIndex, 0)
            // The closed box shows the chosen vault's name.
            compare(picker.contentItem.title.text, "Primary")
            verify(picker.contentItem.title.visible)
            verify(picker.contentItem.title.width > 20)
            picker.currentIndex = 1
            picker.activated(1)
            compare(cPreferences.alwaysSaveToVault, window.work)
            // The cloud of each row comes from its own sync state.
            verify(harness.commandCount("sync/get_sync") >= 2)
        }

        function test_b_choosingARowOpensThatVaultsSettings() {
            const page = openList()
            mouseClick(findNamed(page.list.contentItem, "vaultRow_1"))
            tryCompare(stack, "busy", false)
            compare(stack.currentItem.objectName, "VaultPage")
            compare(stack.currentItem.vaultUUID, window.work)
            compare(stack.currentItem.vaultTitle, "Work")
            compare(page.list.currentIndex, -1)
        }

        function test_c_aNameInUseIsRefusedInPlace() {
            const page = openList()
            page.openAddVault()
            const names = stack.currentItem
            names.submitted("Work", "vault/v3")
            compare(names.error, "This vault name is already in use. Please use a different name!")
            compare(stack.currentItem, names)
            names.submitted("Home", "vault/v3")
            compare(stack.currentItem.vaultName, "Home")
            compare(stack.currentItem.vaultIcon, "vault/v3")
            compare(stack.currentItem.createNewDescription,
                    "Either you can create a new vault or restore an existing data into it.")
            stack.currentItem.vaultCreatedSucess(true, false)
            compare(stack.currentItem, page)
        }

        function test_d_subtitles_data() {
            return [
                { tag: "empty", items: 0, attachments: 0, text: "No Item" },
                { tag: "one item", items: 1, attachments: 0, text: "1 Item" },
                { tag: "one attachment", items: 0, attachments: 1, text: "1 Attachment" },
                { tag: "attachments", items: 0, attachments: 4, text: "4 Attachments" },
                { tag: "one of each", items: 1, attachments: 1, text: "1 Item, 1 Attachment" },
                { tag: "items", items: 5, attachments: 0, text: "5 Items" },
                { tag: "one item, three attachments", items: 1, attachments: 3, text: "1 Items, 3 Attachments" },
                { tag: "two items, one attachment", items: 2, attachments: 1, text: "2 Items, 1 Attachments" }
            ]
        }
        function test_d_subtitles(row) {
            const page = openVault("primary")
            compare(page.subtitleFor(row.items, row.attachments), row.text)
        }

        function test_e_theMenuFollowsTheVaultKindAndKeyFile() {
            compare(menuIds(openVault(window.work)), ["name", "icon", "show_password", "erase"])
            harness.setVaults([{ vault_uuid: "primary", have_keyfile: 1, vault_items_count: 12 },
                               { vault_uuid: window.work, vault_name: "Work", have_keyfile: 1 }])
            compare(menuIds(openVault("primary")), ["view_keyfile"])
            compare(menuIds(openVault(window.work)), ["name", "icon", "show_password", "view_keyfile", "export_keyfile", "erase"])
            const primary = openVault("primary")
            compare(primary.subtitleFor(12, 0), "12 Items")
            compare(primary.vaultSubtitle, "12 Items")
            compare(primary.changePasswordButton.text, "Change Master Password")
            harness.setVaults([{ vault_uuid: "primary", vault_items_count: 12 },
                               { vault_uuid: window.work, vault_name: "Work" }])
        }

        function test_f_removingAVaultSendsTheEraseAndShowsARefusal() {
            const page = openVault(window.work)
            const erased = signalSpy.createObject(test, { target: page, signalName: "vaultErased" })
            harness.reply("item/check_if_vp_as_item", { success: true, isExists: false })
            const remove = authorize(page, "erase")
            compare(remove.objectName, "RemoveVault")
            compare(remove.vaultName, "Work")
            verify(remove.savePassword.visible)
            remove.savePassword.checked = true
            harness.reply("master/erase_vault", { success: false })
            mouseClick(remove.removeButton)
            compare(harness.lastData("master/erase_vault").vault_uuid, window.work)
            compare(harness.lastData("master/erase_vault").save_mp_as_item, true)
            compare(remove.failure, "The vault could not be removed.")
            compare(stack.currentItem, remove)
            harness.reply("master/erase_vault", { success: true })
            mouseClick(remove.removeButton)
            compare(erased.count, 1)
            verify(stack.currentItem !== remove)
        }

        function test_g_aSavedPasswordHidesTheSaveChoice() {
            harness.reply("item/check_if_vp_as_item", { success: true, isExists: true })
            const remove = authorize(openVault(window.work), "erase")
            verify(!remove.savePassword.visible)
            harness.reply("master/erase_vault", { success: true })
            mouseClick(remove.removeButton)
            compare(harness.lastData("master/erase_vault").save_mp_as_item, false)
        }

        function test_h_renameAndIconReachTheCoreAndRefusalsShow() {
            const page = openVault(window.work)
            harness.reply("vault/change_vault_name", harness.refusal())
            page.rename("Office")
            compare(harness.lastData("vault/change_vault_name").vault_name, "Office")
            compare(page.failure, "The vault could not be renamed.")
            page.menuChosen("icon")
            compare(stack.currentItem.iconType, 1)
            harness.reply("vault/change_vault_icon", { success: true })
            stack.currentItem.iconIndexSelected("image://customicon/vault/v5.png", "vault/v5")
            compare(stack.currentItem, page)
            compare(harness.lastData("vault/change_vault_icon").vault_icon, "vault/v5")
        }

        function test_i_backupGoesToTheChosenFileAndAFailureShows() {
            const page = openVault(window.work)
            let asked = null
            page.chooseSavePath = function (name, filters) { asked = filters; return "/tmp/work.kelvrabackup" }
            harness.reply("backup/backup_vault", harness.refusal())
            page.backUp()
            compare(asked, ["Kelvra backup files (*.kelvrabackup)", "AllFiles (*)"])
            compare(harness.lastData("backup/backup_vault").path, "/tmp/work.kelvrabackup")
            compare(page.failure, "The backup could not be made.")
            page.chooseSavePath = function () { return "" }
            const before = harness.commandCount("backup/backup_vault")
            page.backUp()
            compare(harness.commandCount("backup/backup_vault"), before)
        }

        function test_j_theKeyFileShowsAsAQrCode() {
            harness.secret("get_keyfile_for_vault", window.work, "key-file-content-0123456789")
            const qr = authorize(openVault(window.work), "view_keyfile")
            compare(qr.objectName, "VaultKeyFilePage")
            verify(qr.qrsize >= 21 && qr.qrsize !== 45)
            const grid = findNamed(qr.symbol, "qrGrid")
            tryVerify(function () { return grid.count === qr.qrsize * qr.qrsize }, 3000)
            const empty = stack.push("qrc:/qml/tools/qr/VaultKeyFilePage.qml", { vaultUUID: "primary" },
                                     StackView.Immediate)
            compare(empty.qrsize, 45)
            compare(empty.keyfileModel, null)
            // Back leaves the page.
            empty.goBack()
            verify(stack.currentItem !== empty)
        }

        function test_k_showPasswordRevealsTheVaultsPassword() {
            harness.secret("get_mp_for_vault", window.work, "hunter22")
            const page = openVault(window.work)
            verify(!page.passwordRow.visible)
            authorize(page, "show_password")
            compare(stack.currentItem, page)
            verify(page.passwordRow.visible)
            compare(page.shownPassword.length, 8)
        }

        function test_l_theKeyFileExportIsConfirmed() {
            const page = openVault(window.work)
            page.chooseSavePath = function (name, filters) { return "/tmp/work.kelvrakey" }
            harness.reply("vault/export_keyfile_for_vault", { success: true })
            authorize(page, "export_keyfile")
            tryVerify(function () { return page.doneDialog.opened }, 2000)
            page.doneDialog.close()
        }

        function test_m_thePickerReportsEachChoice() {
            const holder = createTemporaryObject(pickerComponent, window)
            holder.picker.currentIndex = 1
            compare(holder.chosen[holder.chosen.length - 1], window.work)
            compare(holder.picker.currentRow.vault_name, "Work")
        }

        function test_o_theIconChooserOffersVaultOrCategoryIcons() {
            const component = Qt.createComponent("qrc:/qml/items/IconChooser.qml")
            const vault = createTemporaryObject(component, window, { iconType: 1, width: 400, height: 400 })
            const picked = signalSpy.createObject(test, { target: vault, signalName: "iconIndexSelected" })
            compare(vault.grid.count, 9)
            vault.choose(vault.grid.model[2])
            compare(picked.signalArguments[0][1], "vault/v3")
            const category = createTemporaryObject(component, window, { iconType: 0, width: 400, height: 400 })
            const chosen = signalSpy.createObject(test, { target: category, signalName: "iconSelected" })
            verify(category.grid.count > 10)
            category.choose(category.grid.model[0])
            compare(chosen.signalArguments[0][0], "1001")
        }

        // A picture of one's own is cut to a square, stored as a vault icon and
        // offered with the others; a refusal shows and adds nothing.
        function test_q_anOwnPictureBecomesAVaultIcon() {
            const component = Qt.createComponent("qrc:/qml/items/IconChooser.qml")
            const chooser = createTemporaryObject(component, window, { iconType: 1, width: 400, height: 400 })
            verify(chooser.canUpload)
            chooser.chooseImage = function () { return "" }
            chooser.uploadImage()
            compare(harness.commandCount("icon/save_icon"), 0)

            chooser.chooseImage = function () { return "qrc:/images/emptystate/light-theme/empty_state_neutral.png" }
            harness.reply("icon/save_icon", harness.refusal())
            chooser.uploadImage()
            tryVerify(function () { return harness.commandCount("icon/save_icon") === 1 }, 5000)
            compare(chooser.failureText, "The picture could not be added.")
            compare(chooser.grid.count, 9)
            const sent = harness.lastData("icon/save_icon")
            compare(sent.type, 1)
            verify(String(sent.path).indexOf("temp_cropped.png") >= 0)

            harness.reply("icon/save_icon", { success: true })
            harness.reply("icon/get_all_custom_icons", { icons: [
                { path: "/icons/own.png", uuid: "own-icon", vault_uuid: "primary" }] })
            chooser.uploadImage()
            tryVerify(function () { return chooser.grid.count === 10 }, 5000)
            const picked = signalSpy.createObject(test, { target: chooser, signalName: "customIconSelected" })
            chooser.choose(chooser.grid.model[9])
            compare(picked.signalArguments[0][1], "own-icon")
            harness.reply("icon/get_all_custom_icons", { success: false })
        }

        // A vault whose last sync failed shows it in its picture; a running one the progress.
        function test_p_theFooterFollowsTheVaultsSync() {
            harness.reply("sync/get_sync", harness.syncing({ sync_enabled: 9, isError: true, running: false,
                                                              sync_error_info: "{}" }))
            const footer = createTemporaryObject(footerComponent, window, { vaultUUID: window.work })
            compare(footer.syncState.remoteId, 9)
            compare(footer.icon.syncState, 2)
            harness.reply("sync/get_sync", harness.syncing({ sync_enabled: 9, isError: false, running: true }))
            footer.syncState.refresh()
            compare(footer.icon.syncState, 1)
            compare(harness.lastData("sync/get_sync").vault_uuid, window.work)
        }

        // The primary vault's page asks for the primary vault's own sync and shows it.
        function test_r_thePrimaryVaultsPageShowsItsOwnSync() {
            harness.reply("sync/get_sync", harness.syncing({ sync_enabled: 8, isError: false, running: false,
                                                              userinfo: { auth_result_url: "/home/user/Sync", cloud_id: 8 } }))
            const page = openVault("primary")
            compare(page.syncSection.setupSyncHandler.currentVaultUUID, "primary")
            tryVerify(function () { return harness.commandCount("sync/get_sync") > 0 }, 3000)
            compare(harness.lastData("sync/get_sync").vault_uuid, "primary")
            verify(page.syncSection.syncOn)
            verify(!page.syncSection.showSetup)
            harness.reply("sync/get_sync", { success: true, sync_enabled: 0, running: false })
        }

        // The switcher is made before the vaults are listed; it then holds every vault
        // without scrolling, "All Vaults" first, and choosing a row makes it the active vault.
        function test_s_theSwitcherFollowsTheVaultsListedAfterIt() {
            harness.setVaults([{ vault_uuid: "primary", vault_items_count: 12 }])
            const popup = createTemporaryObject(Qt.createComponent("qrc:/qml/components/vaults/VaultsPopup.qml"),
                                                window, { modal: true })
            verify(popup.single)
            compare(popup.height - 2 * popup.padding, 2 * 48)
            harness.setVaults([{ vault_uuid: "primary", vault_items_count: 12 },
                               { vault_uuid: window.work, vault_name: "Work" },
                               { vault_uuid: "33333333-3333-4333-8333-333333333333", vault_name: "Home" }])
            verify(!popup.single)
            compare(popup.height - 2 * popup.padding, 5 * 48)
            popup.open()
            tryCompare(popup, "opened", true)
            compare(popup.list.count, 4)
            // All Vaults, the primary vault, then the others by name.
            const home = findNamed(popup.list.contentItem, "vaultRow_2")
            verify(home !== null)
            compare(home.uuid, "33333333-3333-4333-8333-333333333333")
            mouseClick(home)
            tryCompare(popup, "visible", false)
            compare(gVaultModel.activeVaultUUID, "33333333-3333-4333-8333-333333333333")
            compare(cPreferences.lastUsedVault, "33333333-3333-4333-8333-333333333333")
            gVaultModel.setActiveVaultUUID("primary")
            harness.setVaults([{ vault_uuid: "primary", vault_items_count: 12 },
                               { vault_uuid: window.work, vault_name: "Work" }])
        }

        function test_n_theSyncIconFollowsTheState() {
            const icon = createTemporaryObject(Qt.createComponent("qrc:/qml/components/vaults/VaultIcon.qml"), window,
                                               { vaultImageSource: "image://customicon/vault/v2.png" })
            // A custom picture is square; the provider cuts it round.
            compare(icon.picture.source.toString(), "image://customicon/vault/v2.png;round")
            verify(!icon.progress.visible)
            icon.syncState = 1
            verify(icon.progress.visible)
            tryCompare(icon.progress, "status", AnimatedImage.Ready)
            compare(icon.progress.frameCount, 8)
            icon.syncState = 2
            verify(!icon.progress.visible)
        }
    }

    Component {
        id: signalSpy
        SignalSpy {}
    }
    Component {
        id: footerComponent
        SidebarVaultFooter { title: "Work"; iconSource: "image://customicon/vault/v2.png" }
    }
}
