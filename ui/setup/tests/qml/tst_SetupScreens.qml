import QtQuick 2.9
import QtQuick.Controls 2.3
import QtTest 1.2
import Kelvra 1.0

// The set-up screens over the scripted core: what each step shows and what reaches the core.
TestCase {
    id: test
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

    function test_newVaultSteps() {
        testCore.clear()
        testCore.reply("master/estimate", { success: true, strength: { score: 2, suggestions: ["avoid_sequences"], warning: "" } })
        testCore.reply("master/create", { success: true, vault: {} })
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
        mouseClick(find(page, "doneButton"))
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

    function test_createFailureShowsOnTheLastStep() {
        testCore.reply("master/create", { success: false, error_code: -1 })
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
        tryVerify(function () { return find(inner.currentItem, "createNewButton") !== null })
        const button = find(inner.currentItem, "createNewButton")
        compare(button.text, "I am a New User")
        verify(!find(inner.currentItem, "restoreRow_3").visible)
        mouseClick(button)
        tryCompare(inner, "busy", false)
        compare(inner.currentItem.objectName, "NewVaultPage")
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

    Component { id: syncHandlerComponent; SyncHandler {} }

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
            { tag: "resolvable", status: { success: true, sync_enabled: 9, running: false, isError: true,
                                           sync_error_info: JSON.stringify({ sync_error_code_new: 902985 }) },
              shown: ["resolveButton", "disconnectButton"], hidden: ["syncNowButton", "setupSyncButton", "helpButton"] },
            { tag: "session expired", status: { success: true, sync_enabled: 12, running: false, isError: true,
                                                sync_error_info: JSON.stringify({ sync_error_code_new: 1204401 }) },
              shown: ["reauthenticateButton"], hidden: ["syncNowButton", "helpButton", "resolveButton"] },
            { tag: "other error", status: { success: true, sync_enabled: 2, running: false, isError: true,
                                            sync_error_info: JSON.stringify({ sync_error_code_new: 207028 }) },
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

    function test_resolveAsksTheQuestion() {
        testCore.reply("sync/get_sync", { success: true, sync_enabled: 9, running: false, isError: true,
                                          sync_error_info: JSON.stringify({ sync_error_code_new: 902985 }) })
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

    Component { id: signalSpy; SignalSpy {} }
}
